#pragma once

#include "channels/method_channel.h"

#include <QObject>
#include <QStringList>

namespace halvestra {

// The native end of the app-link service: hands the library every link the app is opened with
// ("link" {"link": text}), the start's own included. Links that come before the library listens
// ("listen") are held, the newest few, and delivered in order once it does.
class AppLinksChannel : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype maxHeldLinks = 16;

    AppLinksChannel(BinaryMessenger &messenger, QObject *parent);

    void deliver(const QString &link);
    const QStringList &held() const { return m_held; }

private:
    void handle(const MethodCall &call, const MethodReply &reply);
    void send(const QString &link);

    MethodChannel m_channel;
    bool m_listening = false;
    QStringList m_held;
};

} // namespace halvestra
