#pragma once

#include "features/connect/pairing_link_controller.h"
#include "features/connect/pairing_payload.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace halvestra {

class Notice;
class PbxButton;
class ProviderContainer;

// The last step of pairing by code: shows the PBX and the number the code names and pairs only
// when the user confirms. `arrival` is set when the page shows a pairing link.
class ConfirmPairingScreen : public QWidget
{
    Q_OBJECT
public:
    ConfirmPairingScreen(ProviderContainer &container, PairingPayload payload,
                         PairingLinkArrivalPtr arrival = nullptr, QWidget *parent = nullptr);
    ~ConfirmPairingScreen() override;

    bool busy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }
    PbxButton *connectButton() const { return m_connect; }
    PbxButton *secondaryButton() const { return m_secondary; }
    // The replace notice, while it is shown.
    Notice *replaceNotice() const;

private:
    bool fromLink() const { return m_arrival != nullptr; }
    QCoro::Task<void> pair();
    void secondaryAction();
    void setBusy(bool busy, std::optional<QString> error);
    void syncReplaceNotice();

    ProviderContainer &m_container;
    PairingPayload m_payload;
    PairingLinkArrivalPtr m_arrival;
    bool m_desktop;
    bool m_busy = false;
    std::optional<QString> m_error;
    Notice *m_replace = nullptr;
    QWidget *m_replaceGap = nullptr;
    Notice *m_errorNotice = nullptr;
    PbxButton *m_connect = nullptr;
    PbxButton *m_secondary = nullptr;
};

} // namespace halvestra
