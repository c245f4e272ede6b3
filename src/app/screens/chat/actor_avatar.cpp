/*
 * Configures a PbxAvatar once, in the constructor: a group gets an icon and a square shape and its
 * displayName is not used, while an absent presence is passed on as no shape.
 */
#include "app/screens/chat/actor_avatar.h"

#include "app/screens/contacts/presence_style.h"
#include "design/pbx_icon.h"

namespace halvestra {

ActorAvatar::ActorAvatar(const QString &displayName, std::optional<TeamPresence> presence, int size,
                         bool group, QWidget *parent)
    : PbxAvatar(size, parent)
{
    setTone(PbxAvatarTone::muted);
    if (group) {
        setIcon(lucide::users);
        setSquare(true);
    } else {
        setName(displayName);
    }
    setPresence(presence ? presenceShape(*presence) : std::nullopt);
}

} // namespace halvestra
