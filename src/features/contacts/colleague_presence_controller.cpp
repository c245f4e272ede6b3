#include "features/contacts/colleague_presence_controller.h"

namespace halvestra {

const ControllerProvider<ColleaguePresenceController>
    colleaguePresenceProvider([](Ref &) { return std::make_unique<ColleaguePresenceController>(); },
                              ProviderOptions{true, "colleaguePresenceProvider"});

} // namespace halvestra
