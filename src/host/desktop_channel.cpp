/*
 * Dispatches the library's desktop calls to the helpers for notices, files, window attention and
 * autostart, and carries notification answers back. Arguments of a wrong type are treated as
 * false, empty or nothing to do, not as errors. Calls that depend on the bus or on another process
 * pass a copy of the reply into a callback and may be answered after handle() has returned; the
 * others are answered before it returns.
 */
#include "host/desktop_channel.h"

#include "channels/channel_names.h"
#include "host/file_opener.h"
#include "host/freedesktop_notices.h"
#include "host/window_attention.h"

#include <QCoreApplication>
#include <QThread>

namespace halvestra {

DesktopChannel::DesktopChannel(BinaryMessenger &messenger, QWidget *window, QObject *parent)
    : DesktopChannel(messenger, window, QDBusConnection::sessionBus(), parent)
{}

// The notices and the opener are child objects and are deleted with this one; the attention helper
// belongs to its unique_ptr.
DesktopChannel::DesktopChannel(BinaryMessenger &messenger, QWidget *window, QDBusConnection bus,
                               QObject *parent, AutostartEntry autostart)
    : QObject(parent)
    , m_messenger(messenger)
    , m_channel(QString::fromLatin1(desktopChannelName), messenger)
    , m_notices(new FreedesktopNotices(std::move(bus), this))
    , m_opener(new FileOpener(this))
    , m_attention(std::make_unique<WindowAttention>(window))
    , m_autostart(std::move(autostart))
{
    // Queued: the answer always reaches the library from the main thread, on a later turn,
    // whichever thread the bus delivered it on.
    connect(m_notices, &FreedesktopNotices::acted, this, &DesktopChannel::sendNotice,
            Qt::QueuedConnection);
    m_channel.setMethodCallHandler(
        [this](const MethodCall &call, MethodReply reply) { handle(call, reply); });
}

// Defined here because the unique_ptr's deleter needs WindowAttention as a complete type, and the
// header only declares it.
DesktopChannel::~DesktopChannel() = default;

void DesktopChannel::handle(const MethodCall &call, const MethodReply &reply)
{
    const QVariantMap arguments = call.argumentMap();
    const QString &method = call.method;
    if (method == QLatin1String("prepareNotices")) {
        // True means that a notification server answered.
        m_notices->prepare([reply](bool ready) { reply.success(ready); });
    } else if (method == QLatin1String("showNotice")) {
        reply.success(); // at once, whatever the posting does
        m_notices->show(arguments);
    } else if (method == QLatin1String("closeNotice")) {
        // A missing id or one that is not a string closes nothing, yet the call still succeeds.
        const QVariant id = arguments.value(QStringLiteral("id"));
        if (id.typeId() == QMetaType::QString)
            m_notices->close(id.toString());
        reply.success();
    } else if (method == QLatin1String("requestAttention")) {
        const QVariant on = arguments.value(QStringLiteral("on"));
        m_attention->request(on.typeId() == QMetaType::Bool && on.toBool());
        reply.success();
    } else if (method == QLatin1String("openFile")) {
        const QVariant path = arguments.value(QStringLiteral("path"));
        if (path.typeId() != QMetaType::QString)
            reply.success(false);
        else
            m_opener->open(path.toString(), [reply](bool opened) { reply.success(opened); });
    } else if (method == QLatin1String("launchAtLogin")) {
        reply.success(m_autostart.isRegistered());
    } else if (method == QLatin1String("setLaunchAtLogin")) {
        const QVariant enabled = arguments.value(QStringLiteral("enabled"));
        // Anything but the boolean true unregisters.
        const bool on = enabled.typeId() == QMetaType::Bool && enabled.toBool();
        // The entry names the executable running now, so an app moved elsewhere must be registered
        // again before login can start it from there. When unregistering, the path is not used.
        reply.success(m_autostart.setRegistered(on, QCoreApplication::applicationFilePath()));
    } else {
        reply.notImplemented();
    }
}

void DesktopChannel::sendNotice(const QString &id, const QString &action)
{
    // Holds because the queued connection runs this slot in the thread this object lives in.
    Q_ASSERT(QThread::currentThread() == thread());
    QVariantMap arguments;
    arguments.insert(QStringLiteral("id"), id);
    arguments.insert(QStringLiteral("action"), action);
    // No answer is awaited.
    m_messenger.send(m_channel.name(), encodeMethodCall({QStringLiteral("notice"), arguments}),
                     nullptr);
}

} // namespace halvestra
