/*
 * Shows one page at a time for the pairing link that has arrived. The watched provider and the
 * constructor both feed show(), which builds a confirm page, a rejected page or nothing from the
 * arrival. Dismissing goes the other way: the rejected page tells the controller, and this screen
 * changes only when a new state comes back.
 */
#include "app/screens/connect/pairing_link_screen.h"

#include "app/screens/connect/confirm_pairing_screen.h"
#include "design/pbx_button.h"
#include "design/pbx_fact_line.h"
#include "design/pbx_icon.h"
#include "design/pbx_step_scaffold.h"
#include "l10n/app_localizations.h"
#include "runtime/navigation/route_requests.h"

#include <QVBoxLayout>

namespace halvestra {

PairingLinkScreen::PairingLinkScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    container.watch(this, pairingLinkProvider,
                    [this](const PairingLinkArrivalPtr &arrival) { show(arrival); });
    show(container.read(pairingLinkProvider)->state());
}

void PairingLinkScreen::show(const PairingLinkArrivalPtr &arrival)
{
    // Keyed by the arrival: every new one gets a fresh page (not busy, no error).
    if (m_content && arrival == m_shown)
        return;
    m_shown = arrival;
    // The QPointer turns null with the delete, so a null arrival leaves content() null and the
    // next arrival passes the check above.
    delete m_content.data();
    if (!arrival)
        return;
    if (arrival->kind() == PairingLinkArrival::Kind::toConfirm)
        m_content = new ConfirmPairingScreen(m_container, arrival->payload(), arrival, this);
    else
        m_content = new RejectedLinkPage(m_container, arrival, this);
    layout()->addWidget(m_content);
    // A child added to a parent that is already visible starts hidden.
    m_content->show();
}

RejectedLinkPage::RejectedLinkPage(ProviderContainer &container, PairingLinkArrivalPtr rejected,
                                   QWidget *parent)
    : QWidget(parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *close = new PbxButton(PbxButtonKind::filled, l10n.pairLinkClose());
    close->setMinimumHeightOverride(52);
    QPointer<PairingLinkController> links(container.read(pairingLinkProvider));
    // Holds its own copy of the arrival, so Close names the link this page was built for, even if
    // the controller has a newer one by then.
    connect(close, &PbxButton::clicked, this, [links, rejected] {
        if (links)
            links->dismiss(rejected);
    });
    PbxStepScaffold::Params params;
    params.title = l10n.pairLinkRejectedTitle();
    params.subtitle = l10n.pairLinkRejectedBody();
    params.introGap = 24;
    params.body = {new PbxFactLine(lucide::info, l10n.pairLinkSentNothing())};
    params.bottomActions = {close};
    params.onBack = backAction(container);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PbxStepScaffold(std::move(params)));
}

} // namespace halvestra
