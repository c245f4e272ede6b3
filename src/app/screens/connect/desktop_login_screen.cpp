/*
 * Wraps the login form in a desktop page with its own button bar and the choice to open the app at
 * login. The form checks the input and signs in; this page starts it, from the main button or from
 * Enter in the password field, and applies the launch choice afterwards. The form's busy signal
 * comes back through syncBusy(), which sets the texts and states of the buttons. Resizes are
 * passed on to both the top bar and the form.
 */
#include "app/screens/connect/desktop_login_screen.h"

#include "app/screens/connect/desktop_auth_frame.h"
#include "app/screens/connect/login_form.h"
#include "app/screens/connect/sign_in_page_parts.h"
#include "design/pbx_button.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_text_field.h"
#include "features/desktop/desktop_system.h"
#include "l10n/app_localizations.h"
#include "l10n/host_system.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/platform_capabilities.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace halvestra {

DesktopLoginScreen::DesktopLoginScreen(ProviderContainer &container, const PbxLink &link,
                                       QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const auto [page, topBar, content, column] =
        makeDesktopStepPage(this, container, l10n.loginStep(), l10n.loginTitle(), 24);
    m_topBar = topBar;
    column->addSpacing(20);
    m_form = new LoginForm(container, link, this);
    // One control: the label belongs to the box, so the whole row toggles it. It names the
    // system the app really runs on.
    m_launch = new QCheckBox(
        l10n.settingsOpenAtLogin(hostSystemFor(container.read(platformCapabilitiesProvider).os)));
    m_launch->setChecked(true);
    // The form places the box above its closing note, so the row must be handed over and not added
    // to this column.
    m_form->addExtraRow(m_launch);
    column->addWidget(m_form);
    column->addStretch(1);
    page->addWidget(signInScrollArea(content), 1);

    // From here the rows go into the outer layout below the scroll area, so the buttons stay in
    // place while the form scrolls.
    page->addWidget(new PbxRowDivider(0));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(40, 16, 40, 20);
    buttons->setSpacing(12);
    buttons->addStretch(1);
    m_back = new PbxButton(PbxButtonKind::outlined, l10n.loginBack());
    // Created without a text; syncBusy(false) at the end of the constructor gives it the first
    // one.
    m_main = new PbxButton(PbxButtonKind::filled, QString());
    buttons->addWidget(m_back);
    buttons->addWidget(m_main);
    page->addLayout(buttons);

    connect(m_back, &PbxButton::clicked, this, [this] {
        if (!m_form->busy())
            m_container.read(routeRequestsProvider)->pop();
    });
    connect(m_main, &PbxButton::clicked, this, [this] { unawaited(submit(), ignoreTaskError); });
    // Enter takes the same path as the button, so the launch choice is applied either way.
    connect(m_form, &LoginForm::submitRequested, this,
            [this] { unawaited(submit(), ignoreTaskError); });
    connect(m_form, &LoginForm::busyChanged, this, &DesktopLoginScreen::syncBusy);
    syncBusy(false);
}

DesktopLoginScreen::~DesktopLoginScreen() = default;

QWidget *DesktopLoginScreen::topBarLanguageMenu() const
{
    return m_topBar->languageMenu();
}

void DesktopLoginScreen::syncBusy(bool busy)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // Busy wins over first use. When idle, a first connection asks the user to confirm the
    // fingerprint by the button's own text.
    m_main->setText(busy                   ? l10n.loginSigningIn()
                    : m_form->isFirstUse() ? l10n.loginFingerprintMatches()
                                           : l10n.loginTitle());
    m_main->setEnabled(!busy);
    m_back->setEnabled(!busy);
}

void DesktopLoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_topBar->followWindowWidth(window()->width());
    // Side by side from a window width of 760, below each other at 759: the same limit at which
    // the frame shows its brand panel.
    m_form->setFieldsSideBySide(window()->width() >= DesktopAuthFrame::wideFrom);
}

void DesktopLoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done on every show, so the number field has the focus again when the user returns.
    m_form->numberField()->edit()->setFocus();
}

QCoro::Task<void> DesktopLoginScreen::submit()
{
    // Read now: a successful sign-in takes the page away before the wait ends.
    const bool launchAtLogin = m_launch->isChecked();
    // Held by the coroutine itself, so it can be used after the wait without the page.
    const std::shared_ptr<DesktopSystem> system = m_container.read(desktopSystemProvider);
    auto signingIn = m_form->submit();
    const bool signedIn = co_await std::move(signingIn);
    // The choice is applied only after a successful sign-in; its failure never reaches the user.
    if (!signedIn)
        co_return;
    // Called for a cleared box too, with false, so that the choice counts in both directions.
    auto registering = system->setLaunchAtLogin(launchAtLogin);
    try {
        co_await std::move(registering);
    } catch (...) {
    }
}

} // namespace halvestra
