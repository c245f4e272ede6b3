/*
 * Converts between ISO-8601 text, QDateTime and a count of microseconds since the epoch. parse
 * walks the text once through IsoScanner, checks the ranges and then takes one of two paths: a
 * text with an offset is computed from calendar days, one without goes through QDateTime as local
 * time. toWire goes the other way and splits the count with floorDiv, so instants before 1970
 * still get a time of day that counts forward from midnight.
 */
#include "runtime/clock/chat_time.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <chrono>

namespace halvestra {

namespace {

constexpr qint64 microsPerSecond = 1000000;
constexpr qint64 microsPerDay = 86400 * microsPerSecond;

// Rounds down where C++ division rounds toward zero: -1 / 1000 is 0 with remainder -1, so the
// result is -1. The divisor must be positive.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// Reads the fixed-width fields of one ISO-8601 text from left to right.
class IsoScanner
{
public:
    explicit IsoScanner(QStringView text)
        : m_text(text)
    {}

    bool atEnd() const { return m_at >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_at); }
    // A refused character leaves the position alone, so the caller can try another form at the
    // same place.
    bool accept(QChar c)
    {
        if (peek() != c)
            return false;
        ++m_at;
        return true;
    }
    bool acceptAny(QStringView choices)
    {
        if (atEnd() || !choices.contains(peek()))
            return false;
        ++m_at;
        return true;
    }
    // Exactly `count` ASCII digits.
    std::optional<int> digits(int count)
    {
        // On failure the digits already read stay consumed; parse gives up at that point, so
        // nothing needs to rewind.
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = peek();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
            ++m_at;
        }
        return value;
    }
    // One or more digits as a fraction of a second, in microseconds; digits past the sixth only
    // have to be digits.
    std::optional<qint64> fraction()
    {
        qint64 value = 0;
        int count = 0;
        for (QChar c = peek(); c >= u'0' && c <= u'9'; c = peek()) {
            if (count < 6)
                value = value * 10 + (c.unicode() - u'0');
            ++count;
            ++m_at;
        }
        if (count == 0)
            return std::nullopt;
        // Scales a short fraction up to microseconds: ".5" reads 5 and becomes 500000. Digits past
        // the sixth are cut off, not rounded.
        for (int i = count; i < 6; ++i)
            value *= 10;
        return value;
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

} // namespace

ChatTime ChatTime::fromDateTime(const QDateTime &dateTime)
{
    return fromMicros(dateTime.toMSecsSinceEpoch() * 1000);
}

std::optional<ChatTime> ChatTime::parse(QStringView text)
{
    IsoScanner scan(text);
    // Years outside 0000..9999 take the expanded form: a sign and six digits.
    int yearSign = 1;
    std::optional<int> year;
    if (scan.acceptAny(u"+-")) {
        yearSign = text.startsWith(u'-') ? -1 : 1;
        year = scan.digits(6);
    } else {
        year = scan.digits(4);
    }
    if (!year || !scan.accept(u'-'))
        return std::nullopt;
    const auto month = scan.digits(2);
    if (!month || !scan.accept(u'-'))
        return std::nullopt;
    const auto day = scan.digits(2);
    if (!day || !scan.acceptAny(u"Tt "))
        return std::nullopt;
    const auto hour = scan.digits(2);
    if (!hour || !scan.accept(u':'))
        return std::nullopt;
    const auto minute = scan.digits(2);
    if (!minute)
        return std::nullopt;
    int second = 0;
    qint64 fraction = 0;
    // Seconds may be left out, but a fraction is read only after them.
    if (scan.accept(u':')) {
        const auto seconds = scan.digits(2);
        if (!seconds)
            return std::nullopt;
        second = *seconds;
        if (scan.acceptAny(u".,")) {
            const auto micros = scan.fraction();
            if (!micros)
                return std::nullopt;
            fraction = *micros;
        }
    }
    // Empty means the text named no offset and is local time, which differs from an offset of 0.
    std::optional<int> offsetMinutes;
    if (scan.acceptAny(u"Zz")) {
        offsetMinutes = 0;
    } else if (!scan.atEnd()) {
        const QChar sign = scan.peek();
        if (!scan.acceptAny(u"+-"))
            return std::nullopt;
        const auto offsetHours = scan.digits(2);
        if (!offsetHours)
            return std::nullopt;
        int offsetMinute = 0;
        if (!scan.atEnd()) {
            // The colon is optional, so "+02", "+0230" and "+02:30" are all read.
            scan.accept(u':');
            const auto minutes = scan.digits(2);
            if (!minutes || *minutes > 59)
                return std::nullopt;
            offsetMinute = *minutes;
        }
        if (*offsetHours > 23)
            return std::nullopt;
        // The sign covers hours and minutes together: "-05:30" gives -(5 * 60 + 30) = -330.
        offsetMinutes = (sign == u'-' ? -1 : 1) * (*offsetHours * 60 + offsetMinute);
    }
    // Text left over after the offset fails here, as do hour 24 and a leap second written as 60.
    if (!scan.atEnd() || *hour > 23 || *minute > 59 || second > 59)
        return std::nullopt;

    const int signedYear = yearSign * *year;
    // std::chrono::year holds only -32767..32767 while six digits reach 999999, so the range is
    // checked before the year is built.
    if (signedYear < -32767 || signedYear > 32767)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(signedYear),
                                           std::chrono::month(unsigned(*month)),
                                           std::chrono::day(unsigned(*day))};
    // Catches month 13 or 30 February, which the digit checks let through.
    if (!date.ok())
        return std::nullopt;
    const qint64 timeOfDay = ((qint64(*hour) * 60 + *minute) * 60 + second) * microsPerSecond;
    if (!offsetMinutes) {
        // ISO-8601 reads a time without an offset as local time. QDate has no year 0 and counts
        // the years before it differently, so those are refused rather than misplaced.
        const QDateTime local(QDate(signedYear, *month, *day), QTime(*hour, *minute, second),
                              Qt::LocalTime);
        if (signedYear < 1 || !local.isValid())
            return std::nullopt;
        // The QTime above holds whole seconds only, so the fraction is added to the finished
        // instant.
        return fromMicros(local.toMSecsSinceEpoch() * 1000 + fraction);
    }
    const qint64 days = std::chrono::sys_days(date).time_since_epoch().count();
    // The offset is subtracted to reach UTC: 12:00 at +02:00 is 120 minutes less, 10:00Z.
    return fromMicros(days * microsPerDay + timeOfDay + fraction -
                      qint64(*offsetMinutes) * 60 * microsPerSecond);
}

qint64 ChatTime::millis() const
{
    return floorDiv(m_micros, 1000);
}

QDateTime ChatTime::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millis(), Qt::UTC);
}

QString ChatTime::toWire() const
{
    // One microsecond before the epoch gives day -1 and 86399999999 within the day, written as
    // 1969-12-31T23:59:59.999999Z. Plain division would give day 0 and a negative time.
    const qint64 days = floorDiv(m_micros, microsPerDay);
    const qint64 inDay = m_micros - days * microsPerDay;
    const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(days))};
    const int year = int(date.year());
    const qint64 seconds = inDay / microsPerSecond;
    const int subSecond = int(inDay % microsPerSecond);

    // Written often (every cached record), so digit by digit rather than through a format.
    char text[40];
    char *at = text;
    const auto digits = [&at](qint64 value, int width) {
        // Fills the field from its last digit backwards, so 5 in width 2 becomes "05".
        for (int i = width - 1; i >= 0; --i, value /= 10)
            at[i] = char('0' + value % 10);
        at += width;
    };
    // Other years use the signed six-digit form, the one parse expects after a sign.
    if (year >= 0 && year <= 9999) {
        digits(year, 4);
    } else {
        *at++ = year < 0 ? '-' : '+';
        digits(year < 0 ? -qint64(year) : year, 6);
    }
    *at++ = '-';
    digits(unsigned(date.month()), 2);
    *at++ = '-';
    digits(unsigned(date.day()), 2);
    *at++ = 'T';
    digits(seconds / 3600, 2);
    *at++ = ':';
    digits(seconds / 60 % 60, 2);
    *at++ = ':';
    digits(seconds % 60, 2);
    *at++ = '.';
    digits(subSecond / 1000, 3);
    // 123456 is written as "123" and then "456", while 120000 stops at "120". The second group is
    // padded to three digits, so 120007 keeps its zeros as "120007".
    if (subSecond % 1000 != 0)
        digits(subSecond % 1000, 3);
    *at++ = 'Z';
    return QString::fromLatin1(text, at - text);
}

std::optional<ChatTime> laterOf(std::optional<ChatTime> a, std::optional<ChatTime> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return *b > *a ? b : a;
}

} // namespace halvestra
