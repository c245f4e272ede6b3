#pragma once

#include <QString>

namespace halvestra {

// A colleague's telephone presence, in the order screens select their styles by.
enum class TeamPresence { available, ringing, busy, onBreak, doNotDisturb, unavailable, unknown };

// The presence a wire text names, compared exactly; anything else, the empty text included, is
// unknown. Never fails.
TeamPresence parseTeamPresence(const QString &text);

} // namespace halvestra
