/*
 * Turns the SIP stack's end cause into a CallEndReason by exact, case-sensitive comparison. The
 * reason phrase matters only for a cancelled call that had not ended, and unknown causes count as
 * failed.
 */
#include "features/phone/call_end_reason.h"

#include <QRegularExpression>

namespace halvestra {

bool answeredElsewhere(const std::optional<QString> &reason)
{
    if (!reason)
        return false;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s"));
    // The closing semicolon or end of text keeps "cause=2000" from matching. "SIP ;cause=200
    // ;text=x" is first reduced to "sip;cause=200;text=x", which matches.
    static const QRegularExpression cause200(QStringLiteral(";cause=200(;|$)"));
    const QString text = reason->toLower().remove(whiteSpace);
    if (!text.startsWith(QLatin1String("sip;")))
        return false;
    return cause200.match(text).hasMatch() || text.contains(QLatin1String("completedelsewhere"));
}

CallEndReason endReasonFor(const std::optional<QString> &cause, bool ended,
                           const std::optional<QString> &reasonPhrase)
{
    if (!cause)
        return CallEndReason::failed;
    const QString &c = *cause;
    if (c == QLatin1String("Terminated"))
        return CallEndReason::normal;
    // This test must stay ahead of the next one, which would report the same call as plainly
    // canceled.
    if (c == QLatin1String("Canceled") && !ended && answeredElsewhere(reasonPhrase))
        return CallEndReason::answeredElsewhere;
    if (c == QLatin1String("Canceled") || c == QLatin1String("Rejected"))
        return ended ? CallEndReason::failed : CallEndReason::canceled;
    if (c == QLatin1String("Busy"))
        return CallEndReason::busy;
    if (c == QLatin1String("User Denied Media Access"))
        return CallEndReason::microphone;
    if (c == QLatin1String("RTP Timeout") || c == QLatin1String("WebRTC Error"))
        return CallEndReason::media;
    if (c == QLatin1String("Connection Error") || c == QLatin1String("Request Timeout"))
        return CallEndReason::connection;
    return CallEndReason::failed;
}

} // namespace halvestra
