/*
 * Turns a notice kind into its channel name and a reported action back into its value, with a
 * fallback instead of an error.
 */
#include "features/desktop/desktop_notice.h"

namespace halvestra {

QString toWire(DesktopNoticeKind kind)
{
    return kind == DesktopNoticeKind::call ? QStringLiteral("call") : QStringLiteral("message");
}

DesktopNoticeAction parseDesktopNoticeAction(const QString &wire)
{
    if (wire == QLatin1String("answer"))
        return DesktopNoticeAction::answer;
    if (wire == QLatin1String("decline"))
        return DesktopNoticeAction::decline;
    return DesktopNoticeAction::open;
}

} // namespace halvestra
