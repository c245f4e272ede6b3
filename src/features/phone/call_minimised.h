#pragma once

#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

namespace halvestra {

struct PhoneState;

// Whether the call screen is minimised on a phone, so the rest of the app stays usable during a
// call. It holds only while the call it was set for can be shown: the call ending, or a woken
// call being answered, brings it back to false.
class CallMinimised : public StateController<bool>
{
    Q_OBJECT
public:
    explicit CallMinimised(ProviderContainer &container);

    // Minimises a call that is being placed or is connected; anything else is left as it is.
    void minimise();
    void restore();

    // Whether a minimised call may stay so in this phone state.
    static bool mayStayMinimised(const PhoneState &state);

private:
    ProviderContainer &m_container;
};

extern const ControllerProvider<CallMinimised> callMinimisedProvider;

} // namespace halvestra
