#pragma once

#include "design/pbx_avatar.h"
#include "features/contacts/team_presence.h"

#include <optional>

namespace halvestra {

// A chat participant's avatar in the muted tone: a person's initials in a circle with their
// presence mark (none when unknown), or a group's icon in a rounded square.
class ActorAvatar : public PbxAvatar
{
    Q_OBJECT
public:
    ActorAvatar(const QString &displayName, std::optional<TeamPresence> presence, int size,
                bool group = false, QWidget *parent = nullptr);
};

} // namespace halvestra
