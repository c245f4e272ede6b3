#include "app/screens/connect/desktop_login_screen.h"

#include "app/router/app_router.h"
#include "app/router/router.h"
#include "app/screens/connect/desktop_auth_frame.h"
#include "app/screens/connect/login_form.h"
#include "design/language_menu.h"
#include "design/pbx_button.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_text.h"
#include "design/pbx_text_field.h"
#include "design/pbx_theme.h"
#include "features/desktop/desktop_system.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "runtime/async/unawaited.h"
#include "runtime/platform_capabilities.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

DesktopLoginScreen::DesktopLoginScreen(ProviderContainer &container, const PbxLink &link,
                                       QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // The narrow window's top bar carries the language menu; the wide frame's brand panel does.
    m_topBar = new QWidget;
    m_topBar->setFixedHeight(56);
    auto *bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(0, 0, 8, 0);
    bar->addStretch(1);
    m_language = new LanguageMenu(container.read(localeControllerProvider), false);
    bar->addWidget(m_language);
    page->addWidget(m_topBar);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(40, 40, 40, 24);
    column->setSpacing(0);
    auto *step = new PbxText(l10n.loginStep());
    step->setStyleFn(
        [](const PbxTheme &t) { return t.text.labelMedium.withColor(t.colors.primary); });
    column->addWidget(step);
    column->addSpacing(8);
    auto *title = new PbxText(l10n.loginTitle());
    title->setAccessibleDescription(QStringLiteral("heading"));
    title->setStyleFn(
        [](const PbxTheme &t) { return t.text.headlineSmall.withColor(t.colors.text); });
    column->addWidget(title);
    column->addSpacing(20);
    m_form = new LoginForm(container, link, this);
    const bool macos = container.read(platformCapabilitiesProvider).os == AppOs::macos;
    // One control: the label belongs to the box, so the whole row toggles it.
    m_launch =
        new QCheckBox(macos ? l10n.loginOpenAtLoginMacos() : l10n.loginOpenAtSignInWindows());
    m_launch->setChecked(true);
    m_form->addExtraRow(m_launch);
    column->addWidget(m_form);
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    page->addWidget(scroll, 1);

    page->addWidget(new PbxRowDivider(0));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(40, 16, 40, 20);
    buttons->setSpacing(12);
    buttons->addStretch(1);
    m_back = new PbxButton(PbxButtonKind::outlined, l10n.loginBack());
    m_main = new PbxButton(PbxButtonKind::filled, QString());
    buttons->addWidget(m_back);
    buttons->addWidget(m_main);
    page->addLayout(buttons);

    connect(m_back, &PbxButton::clicked, this, [this] {
        Router *router = m_container.read(appRouterProvider)->router();
        if (!m_form->busy() && router->canPop())
            router->pop();
    });
    connect(m_main, &PbxButton::clicked, this, [this] { unawaited(submit(), ignoreTaskError); });
    connect(m_form, &LoginForm::submitRequested, this,
            [this] { unawaited(submit(), ignoreTaskError); });
    connect(m_form, &LoginForm::busyChanged, this, &DesktopLoginScreen::syncBusy);
    syncBusy(false);
}

DesktopLoginScreen::~DesktopLoginScreen() = default;

QWidget *DesktopLoginScreen::topBarLanguageMenu() const
{
    return m_topBar->isHidden() ? nullptr : m_language;
}

void DesktopLoginScreen::syncBusy(bool busy)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_main->setText(busy                   ? l10n.loginSigningIn()
                    : m_form->isFirstUse() ? l10n.loginFingerprintMatches()
                                           : l10n.loginTitle());
    m_main->setEnabled(!busy);
    m_back->setEnabled(!busy);
}

void DesktopLoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = window()->width() >= DesktopAuthFrame::wideFrom;
    m_topBar->setVisible(!wide);
    m_form->setFieldsSideBySide(wide);
}

void DesktopLoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_form->numberField()->edit()->setFocus();
}

QCoro::Task<void> DesktopLoginScreen::submit()
{
    // Read now: a successful sign-in takes the page away before the wait ends.
    const bool launchAtLogin = m_launch->isChecked();
    const std::shared_ptr<DesktopSystem> system = m_container.read(desktopSystemProvider);
    auto signingIn = m_form->submit();
    const bool signedIn = co_await std::move(signingIn);
    // The choice is applied only after a successful sign-in; its failure never reaches the user.
    if (!signedIn)
        co_return;
    auto registering = system->setLaunchAtLogin(launchAtLogin);
    try {
        co_await std::move(registering);
    } catch (...) {
    }
}

} // namespace halvestra
