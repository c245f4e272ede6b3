#pragma once

#include "channels/method_channel.h"
#include "features/desktop/desktop_system.h"

namespace halvestra {

// The desktop system as a client of the desktop channel: every operation is one call to the
// native host, which answers with the machine's own services. Channel failures reach the
// caller unchanged; the callers decide how much they matter.
class MacDesktopSystem final : public DesktopSystem
{
    Q_OBJECT
public:
    // Installs the handler for the host's "notice" calls at once.
    explicit MacDesktopSystem(BinaryMessenger &messenger, QObject *parent = nullptr);
    ~MacDesktopSystem() override;

    QCoro::Task<bool> prepareNotices() override;
    QCoro::Task<void> showNotice(DesktopNotice notice) override;
    QCoro::Task<void> closeNotice(QString id) override;
    QCoro::Task<void> requestAttention(bool on) override;
    QCoro::Task<bool> openFile(QString path) override;
    QCoro::Task<std::optional<bool>> launchAtLogin() override;
    QCoro::Task<bool> setLaunchAtLogin(bool enabled) override;

private:
    void handleHostCall(const MethodCall &call, const MethodReply &reply);
    MethodChannel m_channel;
};

// The host's reply where a flag is expected: anything but a boolean counts as false.
bool replyFlag(const QVariant &reply);

} // namespace halvestra
