#pragma once

#include <QStringView>

namespace halvestra {

// A colleague's presence; the order is the one the presence styles are listed in.
enum class TeamPresence { available, ringing, busy, onBreak, doNotDisturb, unavailable, unknown };

// The first exactly equal wire text wins; anything else, the empty text too, is unknown.
TeamPresence parseTeamPresence(QStringView text);

} // namespace halvestra
