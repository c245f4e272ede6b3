/*
 * Carries the library's commands to an update framework and sends the framework's callbacks back
 * as events, holding the state in between. An offer's reply is parked until "download" spends it;
 * the byte counts and the cancel callback then cover the transfer, and a second parked reply waits
 * for "relaunch". A command that finds nothing parked does nothing and still succeeds, so commands
 * and callbacks may cross. Checks reach the framework only after a successful "start". An error or
 * a dismissal empties all three parked callbacks.
 */
#include "host/updates_channel.h"

#include "channels/channel_names.h"

#include <QPointer>
#include <QTimer>

namespace halvestra {

UpdateDriver::~UpdateDriver() = default;
UpdateFramework::~UpdateFramework() = default;

// The error's own domain and code decide first, the underlying domain only when they settle
// nothing. So installFailed (4005) over a "url" error gives "network", and without one "other",
// while signatureInvalid stays "signature" whatever lies beneath.
QString updateFailureKind(const UpdaterErrorInfo &error)
{
    const QString network = QStringLiteral("network");
    if (error.domain == QLatin1String(urlErrorDomain))
        return network;
    if (error.domain == QLatin1String(updaterErrorDomain)) {
        switch (error.code) {
        case feedUnreadable:
        case downloadFailed:
            return network;
        case signatureInvalid:
        case validationFailed:
            return QStringLiteral("signature");
        default:
            break;
        }
    }
    if (error.underlyingDomain == QLatin1String(urlErrorDomain))
        return network;
    return QStringLiteral("other");
}

UpdatesChannel::UpdatesChannel(BinaryMessenger &messenger,
                               std::unique_ptr<UpdateFramework> framework, QObject *parent)
    : QObject(parent)
    , m_channel(QString::fromLatin1(updatesChannelName), messenger)
    , m_framework(std::move(framework))
{
    // The handler holds a guarded pointer, so a call that comes after this object is gone is still
    // answered.
    const QPointer<UpdatesChannel> self(this);
    m_channel.setMethodCallHandler([self](const MethodCall &call, MethodReply reply) {
        if (self)
            self->handle(call, reply);
        else
            reply.notImplemented();
    });
}

UpdatesChannel::~UpdatesChannel()
{
    m_channel.setMethodCallHandler({});
}

void UpdatesChannel::handle(const MethodCall &call, const MethodReply &reply)
{
    // Arguments that are not a map count as an empty map, so every lookup below must cope with a
    // missing value.
    const QVariantMap arguments =
        call.arguments.typeId() == QMetaType::QVariantMap ? call.arguments.toMap() : QVariantMap();
    if (call.method == QLatin1String("start")) {
        const QVariant feed = arguments.value(QStringLiteral("feedUrl"));
        // Stored on every "start", even once the updater runs: the framework reads the address
        // through a callback, so a new one needs no restart. A missing or non-string value clears
        // it.
        m_feedUrl =
            feed.typeId() == QMetaType::QString ? std::optional(feed.toString()) : std::nullopt;
        start(reply);
        return;
    }
    if (call.method == QLatin1String("check")) {
        const QVariant user = arguments.value(QStringLiteral("userInitiated"));
        check(user.typeId() == QMetaType::Bool && user.toBool());
    } else if (call.method == QLatin1String("download")) {
        // The member is emptied before the call, so a repeated command cannot answer twice, and a
        // callback that re-enters and releases or replaces the member does not destroy the
        // function being run.
        if (auto found = std::exchange(m_foundReply, nullptr))
            found(UpdateChoice::install);
    } else if (call.method == QLatin1String("relaunch")) {
        if (auto ready = std::exchange(m_readyReply, nullptr))
            ready(UpdateChoice::install);
    } else if (call.method == QLatin1String("cancel")) {
        if (auto cancel = std::exchange(m_cancelDownload, nullptr))
            cancel();
    } else {
        reply.notImplemented();
        return;
    }
    reply.success();
}

void UpdatesChannel::start(const MethodReply &reply)
{
    if (m_started) {
        reply.success();
        return;
    }
    const QPointer<UpdatesChannel> self(this);
    const auto failure = m_framework->start(*this, [self]() -> std::optional<QString> {
        return self ? self->m_feedUrl : std::nullopt;
    });
    // m_started stays false on failure, so a later "start" tries again.
    if (failure) {
        reply.error(QStringLiteral("start"), *failure);
        return;
    }
    m_started = true;
    reply.success();
}

void UpdatesChannel::check(bool userInitiated)
{
    if (!m_started) {
        // Without an updater a user waiting on the check would never hear back.
        if (userInitiated)
            send(QStringLiteral("failed"), {{QStringLiteral("kind"), QStringLiteral("network")}});
        return;
    }
    if (userInitiated && m_framework->canCheckForUpdates())
        m_framework->checkForUpdates();
    else if (!userInitiated)
        m_framework->checkInBackground();
}

void UpdatesChannel::send(const QString &method, const QVariantMap &arguments)
{
    // An event without arguments carries a null value, not an empty map.
    const QVariant sent = arguments.isEmpty() ? QVariant() : QVariant(arguments);
    // With this object as the timer's context, an event still waiting when the channel is
    // destroyed is dropped.
    QTimer::singleShot(0, this,
                       [this, method, sent] { m_channel.invokeMethodWithoutReply(method, sent); });
}

void UpdatesChannel::sendProgress()
{
    // "received" is the running total: chunks of 1000 and 500 bytes report 1000, then 1500.
    // "expected" is left out while the length is unknown (0).
    QVariantMap arguments{{QStringLiteral("received"), QVariant::fromValue(m_receivedBytes)}};
    if (m_expectedBytes != 0)
        arguments.insert(QStringLiteral("expected"), QVariant::fromValue(m_expectedBytes));
    send(QStringLiteral("progress"), arguments);
}

void UpdatesChannel::releaseAll()
{
    // Drops the callbacks without calling them.
    m_foundReply = nullptr;
    m_readyReply = nullptr;
    m_cancelDownload = nullptr;
}

void UpdatesChannel::userCheckStarted()
{
    send(QStringLiteral("checking"));
}

void UpdatesChannel::updateFound(const UpdateItem &item, UpdateReply reply)
{
    m_foundReply = std::move(reply);
    send(QStringLiteral("found"),
         {{QStringLiteral("version"), item.displayVersion},
          {QStringLiteral("notes"), item.description.value_or(QString())},
          {QStringLiteral("sizeBytes"), QVariant::fromValue(item.contentLength)}});
}

void UpdatesChannel::noUpdateFound()
{
    send(QStringLiteral("notFound"));
}

void UpdatesChannel::updaterError(const UpdaterErrorInfo &error)
{
    // Released before the event is posted, so a command sent in response to "failed" cannot reach
    // a reply of the ended update.
    releaseAll();
    send(QStringLiteral("failed"), {{QStringLiteral("kind"), updateFailureKind(error)}});
}

void UpdatesChannel::downloadInitiated(std::function<void()> cancel)
{
    m_cancelDownload = std::move(cancel);
    // Both counts restart here; otherwise a second download would add to the first one's total.
    m_expectedBytes = 0;
    m_receivedBytes = 0;
    send(QStringLiteral("downloadStarted"));
}

void UpdatesChannel::expectedContentLength(quint64 length)
{
    m_expectedBytes = length;
    sendProgress();
}

void UpdatesChannel::receivedData(quint64 length)
{
    m_receivedBytes += length;
    sendProgress();
}

void UpdatesChannel::extractionStarted()
{
    // The download can no longer be cancelled.
    m_cancelDownload = nullptr;
}

void UpdatesChannel::readyToInstall(UpdateReply reply)
{
    m_readyReply = std::move(reply);
    send(QStringLiteral("ready"));
}

void UpdatesChannel::installing()
{
    send(QStringLiteral("installing"));
}

void UpdatesChannel::dismissInstallation()
{
    releaseAll();
    send(QStringLiteral("dismissed"));
}

} // namespace halvestra
