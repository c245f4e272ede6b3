#include "features/phone/phone_engine_provider.h"

#include "features/phone/unavailable_phone_engine.h"

namespace halvestra {

const Provider<std::shared_ptr<PhoneEngine>> phoneEngineProvider(
    [](Ref &) -> std::shared_ptr<PhoneEngine> {
        return std::make_shared<UnavailablePhoneEngine>();
    },
    {false, "phoneEngine"});

} // namespace halvestra
