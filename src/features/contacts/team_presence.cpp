/*
 * Maps presence words to TeamPresence by exact, case-sensitive comparison, so "Busy" reads as
 * unknown.
 */
#include "features/contacts/team_presence.h"

namespace halvestra {

TeamPresence parseTeamPresence(QStringView text)
{
    if (text == u"available")
        return TeamPresence::available;
    if (text == u"ringing")
        return TeamPresence::ringing;
    // Two wire words share one presence, so the difference between them is lost here.
    if (text == u"busy" || text == u"in_call")
        return TeamPresence::busy;
    if (text == u"break")
        return TeamPresence::onBreak;
    if (text == u"do_not_disturb")
        return TeamPresence::doNotDisturb;
    if (text == u"unavailable")
        return TeamPresence::unavailable;
    return TeamPresence::unknown;
}

} // namespace halvestra
