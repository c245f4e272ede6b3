/*
 * Translates desktop operations into calls on a method channel and the host's "notice" calls back
 * into a signal. Each operation packs its parameters into a named map, awaits the host's reply
 * and, where a result is expected, reduces that reply to a typed value. A failed call throws out
 * of the co_await, as nothing here catches it. The constructor installs the incoming handler, so
 * notices can arrive before any operation is called.
 */
#include "features/desktop/mac_desktop_system.h"

#include "channels/channel_names.h"

namespace halvestra {

namespace {

// Absent text becomes an invalid QVariant, the channel's null.
QVariant textOrNull(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

bool isBool(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool;
}

} // namespace

// The type is tested first because QVariant would turn the number 1 or the text "true" into true
// as well.
bool replyFlag(const QVariant &reply)
{
    return isBool(reply) && reply.toBool();
}

MacDesktopSystem::MacDesktopSystem(BinaryMessenger &messenger, QObject *parent)
    : DesktopSystem(parent)
    , m_channel(QString::fromLatin1(desktopChannelName), messenger)
{
    m_channel.setMethodCallHandler(
        [this](const MethodCall &call, MethodReply reply) { handleHostCall(call, reply); });
}

MacDesktopSystem::~MacDesktopSystem() = default;

void MacDesktopSystem::handleHostCall(const MethodCall &call, const MethodReply &reply)
{
    // Every call is answered with null; only "notice" with a map holding a text id acts.
    reply.success();
    // The reply has already gone out, so a call ignored here still counts as answered and the host
    // is not left waiting.
    if (call.method != QLatin1String("notice") || call.arguments.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap arguments = call.arguments.toMap();
    const QVariant id = arguments.value(QStringLiteral("id"));
    if (id.typeId() != QMetaType::QString)
        return;
    // A missing or non-text action does not drop the notice: it is parsed as an empty string and
    // the event is still emitted with its id.
    const QVariant action = arguments.value(QStringLiteral("action"));
    const QString actionText =
        action.typeId() == QMetaType::QString ? action.toString() : QString();
    Q_EMIT noticeEvent({id.toString(), parseDesktopNoticeAction(actionText)});
}

QCoro::Task<bool> MacDesktopSystem::prepareNotices()
{
    auto call = m_channel.invokeMethod(QStringLiteral("prepareNotices"));
    const QVariant reply = co_await std::move(call);
    co_return replyFlag(reply);
}

QCoro::Task<void> MacDesktopSystem::showNotice(DesktopNotice notice)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("id"), notice.id);
    arguments.insert(QStringLiteral("kind"), toWire(notice.kind));
    arguments.insert(QStringLiteral("title"), notice.title);
    arguments.insert(QStringLiteral("body"), notice.body);
    // The key is sent even when there is no answer text, so the host finds it with a null value
    // rather than missing; the same goes for "decline".
    arguments.insert(QStringLiteral("answer"), textOrNull(notice.answer));
    arguments.insert(QStringLiteral("decline"), textOrNull(notice.decline));
    arguments.insert(QStringLiteral("silent"), notice.silent);
    auto call = m_channel.invokeMethod(QStringLiteral("showNotice"), arguments);
    // The reply's content is ignored, but awaiting it delays completion until the host has
    // answered and lets a failure reach the caller.
    co_await std::move(call);
}

QCoro::Task<void> MacDesktopSystem::closeNotice(QString id)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("id"), id);
    auto call = m_channel.invokeMethod(QStringLiteral("closeNotice"), arguments);
    co_await std::move(call);
}

QCoro::Task<void> MacDesktopSystem::requestAttention(bool on)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("on"), on);
    auto call = m_channel.invokeMethod(QStringLiteral("requestAttention"), arguments);
    co_await std::move(call);
}

QCoro::Task<bool> MacDesktopSystem::openFile(QString path)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("path"), path);
    auto call = m_channel.invokeMethod(QStringLiteral("openFile"), arguments);
    const QVariant reply = co_await std::move(call);
    co_return replyFlag(reply);
}

// Launch at login: the host's answer is passed on as it is, null meaning "cannot tell".
QCoro::Task<std::optional<bool>> MacDesktopSystem::launchAtLogin()
{
    auto call = m_channel.invokeMethod(QStringLiteral("launchAtLogin"));
    const QVariant reply = co_await std::move(call);
    // A reply of another type must not become false here, since false would claim that launch at
    // login is off; hence replyFlag is not used.
    if (!isBool(reply))
        co_return std::nullopt;
    co_return reply.toBool();
}

QCoro::Task<bool> MacDesktopSystem::setLaunchAtLogin(bool enabled)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("enabled"), enabled);
    auto call = m_channel.invokeMethod(QStringLiteral("setLaunchAtLogin"), arguments);
    const QVariant reply = co_await std::move(call);
    // Here, unlike in the query above, a null reply does become false.
    co_return replyFlag(reply);
}

} // namespace halvestra
