#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <optional>

class QDateTime;

namespace halvestra {

// An instant of the chat's wire format, in microseconds since the Unix epoch: the PBX may send
// times finer than the milliseconds a QDateTime holds, and the cache gives them back unchanged.
class ChatTime
{
public:
    constexpr ChatTime() = default;
    static constexpr ChatTime fromMicros(qint64 micros)
    {
        ChatTime time;
        time.m_micros = micros;
        return time;
    }
    static ChatTime fromDateTime(const QDateTime &dateTime);
    // An ISO-8601 date and time: "2024-05-01T12:00:00.123456Z", with an offset such as "+02:00",
    // or without one for local time. None for anything else, an impossible date included.
    static std::optional<ChatTime> parse(QStringView text);

    qint64 micros() const { return m_micros; }
    // Milliseconds since the epoch, rounded down (also before the epoch).
    qint64 millis() const;
    // In UTC, to the millisecond.
    QDateTime toDateTime() const;
    // UTC with milliseconds, microseconds added when not zero, and "Z".
    QString toWire() const;

    friend constexpr auto operator<=>(ChatTime, ChatTime) = default;

private:
    qint64 m_micros = 0;
};

// The later of two times; when one is absent the other; when equal, a.
std::optional<ChatTime> laterOf(std::optional<ChatTime> a, std::optional<ChatTime> b);

} // namespace halvestra
