/*
 * Keeps the desktop's light or dark preference up to date over D-Bus. The answer to one initial
 * read and every later change signal pass through the same decoding into one setter, which stores
 * the value and notifies listeners only when it differs. Nothing waits for the bus, so the
 * preference may still be empty just after starting.
 */
#include "platform/portal/system_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace halvestra {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Peels off nested D-Bus variants, at most three, so the loop is bounded whatever the sender
// nests. A value 1 inside two variants takes two rounds and then decodes as dark.
QVariant unwrap(QVariant value)
{
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>() &&
                        value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

std::optional<PbxBrightness> brightnessFromColorScheme(const QVariant &value)
{
    const QVariant inner = unwrap(value);
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    // The type check is needed besides the conversion, because toUInt would also accept a string
    // such as "1" or a boolean.
    if (!ok ||
        (inner.metaType().id() != QMetaType::UInt && inner.metaType().id() != QMetaType::Int))
        return std::nullopt;
    if (scheme == 1)
        return PbxBrightness::dark;
    if (scheme == 2)
        return PbxBrightness::light;
    // Zero and any unknown number mean no preference.
    return std::nullopt;
}

SystemColorScheme::SystemColorScheme(QObject *parent)
    : QObject(parent)
{}

void SystemColorScheme::start()
{
    start(QDBusConnection::sessionBus());
}

void SystemColorScheme::start(QDBusConnection bus)
{
    if (!bus.isConnected())
        return;
    // Subscribing comes before the read, so a change made while the read is under way is not
    // missed.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                this, SLOT(onSettingChanged(QDBusMessage)));
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << appearance << colorSchemeKey;
    // The watcher is a child of this object and goes with it, so the handler cannot run on a
    // destroyed object. The call gives up after 2000 ms.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // An error, a timeout or an empty reply leaves the current preference as it is.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        setPreferred(brightnessFromColorScheme(reply.arguments().first()));
    });
}

void SystemColorScheme::onSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    // The signal covers all portal settings and carries group, key and value, so other settings
    // are filtered out here.
    if (args.size() == 3 && args[0].toString() == appearance &&
        args[1].toString() == colorSchemeKey)
        setPreferred(brightnessFromColorScheme(args[2]));
}

void SystemColorScheme::setPreferred(std::optional<PbxBrightness> value)
{
    if (value == m_preferred)
        return;
    m_preferred = value;
    Q_EMIT changed();
}

} // namespace halvestra
