/*
 * Registers the provider that makes a ColleaguePresenceController in its default state, with no
 * presence for any number.
 */
#include "features/directory/colleague_presence.h"

namespace halvestra {

const ControllerProvider<ColleaguePresenceController>
    colleaguePresenceProvider([](Ref &) { return std::make_unique<ColleaguePresenceController>(); },
                              ProviderOptions{true, "colleaguePresenceProvider"});

} // namespace halvestra
