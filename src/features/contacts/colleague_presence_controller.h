#pragma once

#include "features/contacts/team_presence.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QHash>
#include <QString>

namespace halvestra {

// The colleagues' live presence.
struct ColleaguePresenceState
{
    QHash<QString, TeamPresence> presenceByNumber;
    bool operator==(const ColleaguePresenceState &) const = default;
};

// Live colleague presence. Until the team directory keeps it live, nothing is known.
class ColleaguePresenceController : public StateController<ColleaguePresenceState>
{
    Q_OBJECT
public:
    ColleaguePresenceController() = default;
};

extern const ControllerProvider<ColleaguePresenceController> colleaguePresenceProvider;

} // namespace halvestra
