#pragma once

#include "channels/method_channel.h"
#include "host/update_framework.h"

#include <QObject>

#include <memory>

namespace halvestra {

// The native end of "io.tamor.halvestra/updates": answers the library's commands and drives
// the update framework, turning each of its callbacks into one event call back to the library.
// The framework's replies wait here until the library's next command decides them.
class UpdatesChannel : public QObject, private UpdateDriver
{
    Q_OBJECT
public:
    UpdatesChannel(BinaryMessenger &messenger, std::unique_ptr<UpdateFramework> framework,
                   QObject *parent);
    ~UpdatesChannel() override;

    MethodChannel &channel() { return m_channel; }

private:
    void handle(const MethodCall &call, const MethodReply &reply);
    void start(const MethodReply &reply);
    void check(bool userInitiated);
    // Posted to the event loop, never sent from inside a callback.
    void send(const QString &method, const QVariantMap &arguments = {});
    void sendProgress();
    void releaseAll();

    void userCheckStarted() override;
    void updateFound(const UpdateItem &item, UpdateReply reply) override;
    void noUpdateFound() override;
    void updaterError(const UpdaterErrorInfo &error) override;
    void downloadInitiated(std::function<void()> cancel) override;
    void expectedContentLength(quint64 length) override;
    void receivedData(quint64 length) override;
    void extractionStarted() override;
    void readyToInstall(UpdateReply reply) override;
    void installing() override;
    void dismissInstallation() override;

    MethodChannel m_channel;
    std::unique_ptr<UpdateFramework> m_framework;
    bool m_started = false;
    std::optional<QString> m_feedUrl;
    UpdateReply m_foundReply;
    UpdateReply m_readyReply;
    std::function<void()> m_cancelDownload;
    quint64 m_expectedBytes = 0;
    quint64 m_receivedBytes = 0;
};

// The failure class sent with "failed": "network", "signature" or "other".
QString updateFailureKind(const UpdaterErrorInfo &error);

} // namespace halvestra
