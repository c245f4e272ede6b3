#include "app/desktop_shell/desktop_transfer_pane.h"

#include "app/screens/call/transfer_screen.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

#include <QHBoxLayout>
#include <QPointer>

namespace halvestra {

DesktopTransferPane::DesktopTransferPane(ProviderContainer &container, bool addPerson,
                                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("transfer-pane"));
    // Closing goes back to where the pane was pushed from, else to the call.
    const auto close = [at = QPointer<ProviderContainer>(&container)] {
        if (!at)
            return;
        at->read(routeRequestsProvider)->popOr(Routes::call());
    };
    m_screen = new TransferScreen(
        container, addPerson ? ConsultationPurpose::conference : ConsultationPurpose::transfer,
        false, close, this);
    m_screen->setMaximumWidth(560);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The stretches take what the screen, capped at 560, leaves: it stays centred.
    row->addStretch(1);
    row->addWidget(m_screen, 1000);
    row->addStretch(1);
}

} // namespace halvestra
