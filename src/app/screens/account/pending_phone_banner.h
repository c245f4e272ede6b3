#pragma once

#include "features/auth/account_models.h"

#include <QCoroTask>
#include <QWidget>

#include <QHash>

#include <functional>

namespace halvestra {

class PbxButton;
class ProviderContainer;

// Another device of the number waits for this device's confirmation: Confirm or Disconnect it.
class PendingPhoneBanner : public QWidget
{
    Q_OBJECT
public:
    // compact: the short wording of the account screen; padded: inset 20, 12, 20 around it.
    PendingPhoneBanner(ProviderContainer &container, PairedDevice device, bool compact, bool padded,
                       QWidget *parent = nullptr);

    const PairedDevice &device() const { return m_device; }
    bool busy() const { return m_busy; }
    PbxButton *confirmButton() const { return m_confirm; }
    PbxButton *disconnectButton() const { return m_disconnect; }

    // A view rebuilt over a new list keeps the banners whose action still runs, by device id:
    // this takes them out of the old content (the caller places or deletes them).
    static QHash<QString, PendingPhoneBanner *> takeBusy(QWidget *content);

private:
    using Action = std::function<QCoro::Task<void>(QWidget *, ProviderContainer &, PairedDevice)>;
    void run(Action action);
    void setBusy(bool busy);

    ProviderContainer *m_container;
    PairedDevice m_device;
    bool m_busy = false;
    PbxButton *m_confirm;
    PbxButton *m_disconnect;
};

} // namespace halvestra
