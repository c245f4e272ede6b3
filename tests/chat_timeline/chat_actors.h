#pragma once

#include "features/chat/actor_ref.h"

// A chat person with an id and a name, the rest as the PBX leaves it out.
inline halvestra::ActorRef person(const QString &id, const QString &name)
{
    halvestra::ActorRef actor;
    actor.id = id;
    actor.displayName = name;
    return actor;
}
