/*
 * Converts the desktop preferences to and from JSON and decides whether quiet hours hold at a
 * given moment. Reading goes key by key through helpers of differing strictness: flags and device
 * ids reject a value of the wrong type, while the theme and the end of quiet hours fall back
 * without an error. Times are stored as text, and one written in UTC or with an offset comes back
 * as UTC.
 */
#include "features/desktop/desktop_preferences.h"

#include "runtime/format_exception.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QTimeZone>

namespace halvestra {

namespace {

bool readFlag(const QJsonObject &json, const QString &key, bool fallback)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    // Without this check toBool() would quietly turn a stored 1 or "true" into false.
    if (!value.isBool())
        throw FormatException(QStringLiteral("Expected a boolean under ") + key + u'.');
    return value.toBool();
}

std::optional<QString> readDevice(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw FormatException(QStringLiteral("Expected a text under ") + key + u'.');
    return value.toString();
}

ThemeMode readTheme(const QJsonValue &value)
{
    // A missing key or a value that is not a string gives an empty text here and so ends as the
    // system theme.
    const QString text = value.toString();
    if (text == QLatin1String("light"))
        return ThemeMode::light;
    if (text == QLatin1String("dark"))
        return ThemeMode::dark;
    return ThemeMode::system;
}

QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

bool DesktopPreferences::quietAt(const QDateTime &now) const
{
    // QDateTime compares instants, so an end held in UTC can be checked against a local now.
    return doNotDisturbUntil && now < *doNotDisturbUntil;
}

OrderedJsonObject DesktopPreferences::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("keepInBackground"), keepInBackground)
        .insert(QStringLiteral("themeMode"), toWire(themeMode))
        .insert(QStringLiteral("incomingOverOtherWindows"), incomingOverOtherWindows)
        .insert(QStringLiteral("miniWindowDuringCall"), miniWindowDuringCall)
        .insert(QStringLiteral("chatSound"), chatSound)
        .insert(QStringLiteral("doNotDisturbUntil"),
                doNotDisturbUntil ? QJsonValue(writePreferenceTime(*doNotDisturbUntil))
                                  : QJsonValue(QJsonValue::Null))
        .insert(QStringLiteral("declineCallsWhenQuiet"), declineCallsWhenQuiet)
        .insert(QStringLiteral("microphoneId"), textOrNull(microphoneId))
        .insert(QStringLiteral("speakerId"), textOrNull(speakerId));
    return json;
}

DesktopPreferences DesktopPreferences::fromJson(const QJsonObject &json)
{
    // If a reader throws, the half-filled p is abandoned, so the caller gets a whole set or none.
    DesktopPreferences p;
    p.keepInBackground = readFlag(json, QStringLiteral("keepInBackground"), true);
    p.themeMode = readTheme(json.value(QStringLiteral("themeMode")));
    p.incomingOverOtherWindows = readFlag(json, QStringLiteral("incomingOverOtherWindows"), true);
    p.miniWindowDuringCall = readFlag(json, QStringLiteral("miniWindowDuringCall"), true);
    p.chatSound = readFlag(json, QStringLiteral("chatSound"), true);
    const QJsonValue until = json.value(QStringLiteral("doNotDisturbUntil"));
    if (until.isString())
        p.doNotDisturbUntil = readPreferenceTime(until.toString());
    p.declineCallsWhenQuiet = readFlag(json, QStringLiteral("declineCallsWhenQuiet"), false);
    p.microphoneId = readDevice(json, QStringLiteral("microphoneId"));
    p.speakerId = readDevice(json, QStringLiteral("speakerId"));
    return p;
}

QString writePreferenceTime(const QDateTime &time)
{
    // Only "Z" is ever written as a zone, so an offset time is converted first: 12:00 at +02:00 is
    // stored as 10:00:00.000Z.
    const bool utc = time.timeSpec() == Qt::UTC || time.timeSpec() == Qt::OffsetFromUTC;
    const QDateTime shown = utc ? time.toUTC() : time;
    QString text = shown.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (utc)
        text += u'Z';
    return text;
}

std::optional<QDateTime> readPreferenceTime(const QString &text)
{
    // Date, then optionally time with seconds and a fraction, then optionally a zone.
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
        R"( ?(Z|z|[+-]\d\d(?::?\d\d)?)?)?$)"));
    // The zone group sits inside the time group, so a bare date cannot carry a zone. Parts left
    // out capture as empty and count as 0: "2024-05-01T09" means 09:00:00.000, and a date alone
    // means midnight.
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Cut or padded to exactly three digits, because the number is taken as milliseconds: "5"
    // becomes "500", "123456" becomes "123" and no fraction becomes "000".
    QString fraction = m.captured(7).left(3);
    while (fraction.size() < 3)
        fraction += u'0';
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     fraction.toInt());
    // The pattern only counts digits; month 13 or hour 24 is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0)
        return QDateTime(date, time, Qt::UTC);
    // "+05:30" and "+0530" both leave "0530", while "+05" leaves two digits and so zero minutes.
    const QString digits = QString(zone.mid(1)).remove(u':');
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
    if (minutes > 59)
        return std::nullopt;
    // The sign covers hours and minutes together: "-05:30" gives -19800 seconds, so 12:00 there
    // becomes 17:30 UTC.
    const int offset = (zone.startsWith(u'-') ? -1 : 1) * (hours * 3600 + minutes * 60);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
}

} // namespace halvestra
