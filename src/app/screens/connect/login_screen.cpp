/*
 * Frames a LoginForm in a step scaffold and keeps one filled button in step with it. A click on
 * the button or the form's submit key starts submit(), which hands over to the form; progress
 * comes back only through busyChanged, which switches the button's text and enabled state.
 */
#include "app/screens/connect/login_screen.h"

#include "app/screens/connect/login_form.h"
#include "design/language_menu.h"
#include "design/pbx_button.h"
#include "design/pbx_step_scaffold.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"

#include <QVBoxLayout>

namespace halvestra {

LoginScreen::LoginScreen(ProviderContainer &container, const PbxLink &link, QWidget *parent)
    : QWidget(parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_form = new LoginForm(container, link, this);
    m_main = new PbxButton(PbxButtonKind::filled, l10n.loginTitle());
    m_main->setMinimumHeightOverride(52);
    // Both triggers share this lambda. It detaches the task, so no caller waits for it and its
    // errors are dropped.
    const auto submit = [this] { unawaited(this->submit(), ignoreTaskError); };
    connect(m_main, &PbxButton::clicked, this, submit);
    connect(m_form, &LoginForm::submitRequested, this, submit);
    connect(m_form, &LoginForm::busyChanged, this, [this](bool busy) {
        const AppLocalizations &texts = AppLocalizations::of(this);
        m_main->setText(busy ? texts.loginSigningIn() : texts.loginTitle());
        m_main->setEnabled(!busy);
    });

    PbxStepScaffold::Params params;
    params.title = l10n.loginTitle();
    params.subtitle = l10n.loginLead();
    params.body = {m_form};
    params.bottomActions = {m_main};
    params.topActions = {new LanguageMenu(container.read(localeControllerProvider), false)};
    params.onBack = backAction(container);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PbxStepScaffold(std::move(params)));
}

LoginScreen::~LoginScreen() = default;

QCoro::Task<void> LoginScreen::submit()
{
    // Only the form is touched: it words a failure itself and outlives nothing.
    auto signingIn = m_form->submit();
    // The bool result is not used: after success the form stays busy, so the button stays disabled
    // until the router leaves the page.
    co_await std::move(signingIn);
}

} // namespace halvestra
