/*
 * Turns the free-text refresh setting into the enum; "invite" gives INVITE, while empty or unknown
 * text gives UPDATE.
 */
#include "talvenet/helper/ua_settings.h"

#include <QString>

namespace talvenet {

SipMethod UaSettings::sessionTimersRefreshMethodEnum() const
{
    return QString::fromStdString(sessionTimersRefreshMethod).toUpper() == u"INVITE"
               ? SipMethod::INVITE
               : SipMethod::UPDATE;
}

} // namespace talvenet
