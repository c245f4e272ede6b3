/*
 * Turns a method name and its loosely typed arguments into one typed update event. The name alone
 * picks the event, and small readers then pull its fields from the argument map. Numbers and
 * failure kinds are read leniently, falling back to none, 0 or other, while a version or notes of
 * the wrong type throws. No state is kept between calls.
 */
#include "features/desktop/desktop_update_event.h"

#include "runtime/format_exception.h"

#include <limits>

namespace halvestra {

namespace {

// Checks the stored type, because QVariant would also convert the text "12" or the double 12.7 to
// a number.
bool isInteger(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
           type == QMetaType::ULongLong;
}

std::optional<qint64> countOf(const QVariant &value)
{
    if (!isInteger(value))
        return std::nullopt;
    // 2^63 and above have no qint64 value, so they are refused before the conversion below.
    if (value.typeId() == QMetaType::ULongLong &&
        value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    const qint64 count = value.toLongLong();
    return count >= 0 ? std::optional<qint64>(count) : std::nullopt;
}

QString textOrEmpty(const QVariantMap &arguments, const QString &key)
{
    // Only an absent key reads as empty; a key that is present with a null value throws like any
    // other non-text.
    if (!arguments.contains(key))
        return {};
    const QVariant value = arguments.value(key);
    if (value.typeId() != QMetaType::QString)
        throw FormatException(QStringLiteral("\"%1\" is not text").arg(key));
    return value.toString();
}

DesktopUpdateFailure failureOf(const QVariant &kind)
{
    if (kind.typeId() == QMetaType::QString) {
        if (kind.toString() == QLatin1String("network"))
            return DesktopUpdateFailure::network;
        if (kind.toString() == QLatin1String("signature"))
            return DesktopUpdateFailure::signature;
    }
    return DesktopUpdateFailure::other;
}

} // namespace

std::optional<DesktopUpdateEvent> parseDesktopUpdateEvent(const QString &method,
                                                          const QVariant &arguments)
{
    // Arguments that are not a map act as an empty one, so a bare "found" still gives an offer,
    // with empty texts and no size.
    const QVariantMap map =
        arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap();
    if (method == QLatin1String("checking"))
        return DesktopUpdateChecking{};
    if (method == QLatin1String("found")) {
        return DesktopUpdateFound{{textOrEmpty(map, QStringLiteral("version")),
                                   textOrEmpty(map, QStringLiteral("notes")),
                                   countOf(map.value(QStringLiteral("sizeBytes")))}};
    }
    if (method == QLatin1String("notFound"))
        return DesktopUpdateNotFound{};
    if (method == QLatin1String("downloadStarted"))
        return DesktopUpdateDownloadStarted{};
    if (method == QLatin1String("progress")) {
        // A received count of -5 or a missing one becomes 0, while an unusable expected count
        // stays none, meaning the total is unknown.
        return DesktopUpdateProgress{countOf(map.value(QStringLiteral("received"))).value_or(0),
                                     countOf(map.value(QStringLiteral("expected")))};
    }
    if (method == QLatin1String("ready"))
        return DesktopUpdateReady{};
    if (method == QLatin1String("installing"))
        return DesktopUpdateInstalling{};
    if (method == QLatin1String("failed"))
        return DesktopUpdateFailed{failureOf(map.value(QStringLiteral("kind")))};
    if (method == QLatin1String("dismissed"))
        return DesktopUpdateDismissed{};
    return std::nullopt;
}

} // namespace halvestra
