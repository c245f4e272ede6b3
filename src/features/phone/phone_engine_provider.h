#pragma once

#include "runtime/providers/provider_container.h"

#include <memory>

namespace halvestra {

class PhoneEngine;

// The one phone engine of the run; the phone controller is its only driver.
extern const Provider<std::shared_ptr<PhoneEngine>> phoneEngineProvider;

} // namespace halvestra
