#pragma once

#include "channels/method_channel.h"
#include "features/desktop/desktop_updater.h"

namespace halvestra {

// The updater behind the native host: every operation is one call on the updates channel, and
// each call the host makes becomes one event. Host errors reach the caller unchanged.
class MacDesktopUpdater final : public DesktopUpdater
{
    Q_OBJECT
public:
    // Installs the handler for the host's event calls at once.
    explicit MacDesktopUpdater(BinaryMessenger &messenger, QObject *parent = nullptr);
    ~MacDesktopUpdater() override;

    bool supported() const override { return true; }
    QCoro::Task<void> start(QString feedUrl) override;
    QCoro::Task<void> check(bool userInitiated) override;
    QCoro::Task<void> download() override;
    QCoro::Task<void> cancel() override;
    QCoro::Task<void> installAndRelaunch() override;

private:
    QCoro::Task<void> call(QString method, QVariant arguments = {});
    void handleHostCall(const MethodCall &call, const MethodReply &reply);
    MethodChannel m_channel;
};

} // namespace halvestra
