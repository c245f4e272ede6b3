#pragma once

#include "channels/method_channel.h"
#include "host/autostart_entry.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

class QWidget;

namespace halvestra {

class FileOpener;
class FreedesktopNotices;
class WindowAttention;

// The native end of "io.tamor.halvestra/desktop": notifications on the session bus, files
// through the desktop's opener, launch at login, the window's attention request. Every call is
// answered exactly once and never with an error; the user's answers to notifications go back to
// the library as "notice" calls.
class DesktopChannel : public QObject
{
    Q_OBJECT
public:
    DesktopChannel(BinaryMessenger &messenger, QWidget *window, QObject *parent);
    // With the notifications on a bus of the caller's choice (tests use a private one) and,
    // optionally, the autostart entry at a path of their own.
    DesktopChannel(BinaryMessenger &messenger, QWidget *window, QDBusConnection bus,
                   QObject *parent, AutostartEntry autostart = AutostartEntry());
    ~DesktopChannel() override;

    MethodChannel &channel() { return m_channel; }

private:
    void handle(const MethodCall &call, const MethodReply &reply);
    void sendNotice(const QString &id, const QString &action);

    BinaryMessenger &m_messenger;
    MethodChannel m_channel;
    FreedesktopNotices *m_notices;
    FileOpener *m_opener;
    std::unique_ptr<WindowAttention> m_attention;
    AutostartEntry m_autostart;
};

} // namespace halvestra
