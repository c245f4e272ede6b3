/*
 * Shows what a pairing payload would connect to and, once confirmed, pairs through the auth
 * controller. The payload may come from a link or from a code, and fromLink() decides the extra
 * notice, the second button and the wording of errors. setBusy is the one place that switches
 * between waiting, failed and ready, and pair() calls it before and after its wait. After a
 * successful pairing the page stays busy on purpose. As it may be destroyed while waiting, pair()
 * works on local copies from then on.
 */
#include "app/screens/connect/confirm_pairing_screen.h"

#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_fact_line.h"
#include "design/pbx_facts_card.h"
#include "design/pbx_icon.h"
#include "design/pbx_step_scaffold.h"
#include "features/auth/account_models.h"
#include "features/auth/auth_controller.h"
#include "features/connect/address_authority.h"
#include "l10n/api_messages.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "platform/api/api_exception.h"
#include "platform/link/pbx_link.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/platform_capabilities.h"

#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

QWidget *gap(int height)
{
    auto *space = new QWidget;
    space->setFixedHeight(height);
    return space;
}

} // namespace

ConfirmPairingScreen::ConfirmPairingScreen(ProviderContainer &container, PairingPayload payload,
                                           PairingLinkArrivalPtr arrival, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_payload(std::move(payload))
    , m_arrival(std::move(arrival))
    , m_desktop(container.read(platformCapabilitiesProvider).isDesktop())
{
    const AppLocalizations &l10n = AppLocalizations::of(this);

    QList<QWidget *> body;
    if (fromLink()) {
        body << new PbxFactLine(lucide::link, l10n.confirmOpenedFromPortal());
        // The notice and its gap are created only for links, so syncReplaceNotice, which uses both
        // without a test, may run only in that case.
        m_replace = new Notice(QString(), false);
        // The gap is a widget of its own so that it can be hidden with the notice and leave no
        // blank space behind.
        m_replaceGap = gap(16);
        body << m_replace << m_replaceGap;
    }
    body << new PbxFactsCard({{l10n.connectPbx(), addressAuthority(m_payload.apiUrl), true},
                              {l10n.connectInternalNumber(), m_payload.number, false}},
                             56, 14, 16)
         << gap(28) << new PbxFactLine(lucide::ticket, l10n.confirmWorksOnce())
         << new PbxFactLine(lucide::bellRing,
                            l10n.confirmRingsTogether(m_desktop, m_payload.number));

    m_errorNotice = new Notice(QString(), true);
    m_errorNotice->hide();
    m_connect = new PbxButton(PbxButtonKind::filled, l10n.confirmConnect(m_desktop));
    m_connect->setMinimumHeightOverride(52);
    m_secondary = new PbxButton(PbxButtonKind::text,
                                fromLink() ? l10n.cancel() : l10n.confirmAnotherCode(m_desktop));
    m_secondary->setMinimumHeightOverride(48);
    connect(m_connect, &PbxButton::clicked, this, [this] { unawaited(pair(), ignoreTaskError); });
    connect(m_secondary, &PbxButton::clicked, this, &ConfirmPairingScreen::secondaryAction);

    PbxStepScaffold::Params params;
    params.title = l10n.confirmTitle(m_desktop);
    params.subtitle = l10n.confirmSubtitle(m_desktop);
    params.body = body;
    params.bottomActions = {m_errorNotice, m_connect, m_secondary};
    params.onBack = backAction(container);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PbxStepScaffold(std::move(params)));

    if (fromLink()) {
        // The watch follows later changes of the sign-in state, and the direct call below settles
        // the notice for the state already in force.
        container.watch(this, authControllerProvider,
                        [this](const AuthState &) { syncReplaceNotice(); });
        syncReplaceNotice();
    }
}

ConfirmPairingScreen::~ConfirmPairingScreen() = default;

Notice *ConfirmPairingScreen::replaceNotice() const
{
    // isHidden() reports only whether the notice itself was hidden. isVisible() would also be
    // false while the page has not been shown yet.
    return m_replace && !m_replace->isHidden() ? m_replace : nullptr;
}

void ConfirmPairingScreen::syncReplaceNotice()
{
    // Only a link can take over a computer already connected to another number.
    const AuthState &auth = m_container.read(authControllerProvider)->state();
    // With number 101 signed in, a link for 102 replaces it and shows the notice, while a link for
    // 101 does not. The identity is tested before it is read, since it can be absent.
    const bool replaces = auth.kind == AuthKind::signedIn && auth.identity &&
                          auth.identity->primaryNumber != m_payload.number;
    // The text is set only in this case, as it needs the identity, which the other cases do not
    // guarantee.
    if (replaces) {
        const DeviceCopy copy(AppLocalizations::of(this), m_desktop);
        m_replace->setNotice(copy.pairLinkReplaces(auth.identity->primaryNumber, m_payload.number),
                             false);
    }
    m_replace->setVisible(replaces);
    m_replaceGap->setVisible(replaces);
}

void ConfirmPairingScreen::setBusy(bool busy, std::optional<QString> error)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // Starting a run passes no error and so hides the one from the last attempt. A failed run
    // passes its message and enables both buttons again, which allows another try.
    m_busy = busy;
    m_error = std::move(error);
    if (m_error)
        m_errorNotice->setNotice(*m_error, true);
    m_errorNotice->setVisible(m_error.has_value());
    m_connect->setText(busy ? l10n.confirmConnecting() : l10n.confirmConnect(m_desktop));
    m_connect->setEnabled(!busy);
    m_secondary->setEnabled(!busy);
}

void ConfirmPairingScreen::secondaryAction()
{
    if (m_busy)
        return;
    // A page opened from a link is left by dismissing its arrival; otherwise the page is popped
    // off the route.
    if (fromLink()) {
        m_container.read(pairingLinkProvider)->dismiss(m_arrival);
        return;
    }
    m_container.read(routeRequestsProvider)->pop();
}

QCoro::Task<void> ConfirmPairingScreen::pair()
{
    if (m_busy)
        co_return;
    // Set before the wait, so that a second click meets m_busy and returns.
    setBusy(true, std::nullopt);
    // Everything the steps after the wait need is taken now: the page may be gone by then.
    const QPointer<ConfirmPairingScreen> self(this);
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const bool fromLink = this->fromLink();
    const PairingLinkArrivalPtr arrival = m_arrival;
    // Guarded by a QPointer because it is used after the wait, when the controller may be gone.
    // The plain auth pointer below is used only to start the pairing.
    const QPointer<PairingLinkController> links(m_container.read(pairingLinkProvider));
    AuthController *auth = m_container.read(authControllerProvider);
    // A copy in the coroutine's frame, so the values given to pair() stay valid even if the page
    // and its m_payload are destroyed meanwhile.
    const PairingPayload payload = m_payload;

    std::optional<QString> failure;
    try {
        auto pairing = auth->pair(payload.apiUrl, payload.token, payload.tlsPin);
        co_await std::move(pairing);
    } catch (const PbxLinkException &e) {
        failure = pbxLinkMessage(l10n, e.failure());
    } catch (const ApiException &e) {
        // Only API errors are worded differently for a link; the other two handlers give the same
        // message in both cases.
        failure = fromLink ? pairingLinkErrorMessage(l10n, e) : apiErrorMessage(l10n, e);
    } catch (...) {
        // Whatever else went wrong, the page must not stay on "Connecting..." for good.
        failure = l10n.apiSomethingWentWrong();
    }
    if (!failure) {
        // Stays busy: the router leaves the page for the signed-in app. A newer link that
        // arrived meanwhile stays pending, as dismiss compares identity.
        if (arrival && links)
            links->dismiss(arrival);
        co_return;
    }
    // The arrival is not dismissed after a failure, so the user can try the same link again or
    // cancel it. If the page is gone, there is nowhere to show the message and it is dropped.
    if (self)
        self->setBusy(false, failure);
}

} // namespace halvestra
