#pragma once

#include "features/directory/team_presence.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QMap>
#include <QString>

namespace halvestra {

struct ColleaguePresenceState
{
    // Live presence of each colleague by number.
    QMap<QString, TeamPresence> presenceByNumber;
    bool operator==(const ColleaguePresenceState &) const = default;
};

// Live colleague presence. Until the team directory keeps it, nothing is known.
class ColleaguePresenceController : public StateController<ColleaguePresenceState>
{
    Q_OBJECT
public:
    ColleaguePresenceController() = default;
};

extern const ControllerProvider<ColleaguePresenceController> colleaguePresenceProvider;

} // namespace halvestra
