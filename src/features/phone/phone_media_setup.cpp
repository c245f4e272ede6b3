/*
 * Provides the default PhoneMediaSetup, with no media settings and loopbackOnly off.
 */
#include "features/phone/phone_media_setup.h"

namespace halvestra {

const Provider<PhoneMediaSetup> phoneMediaSetupProvider([](Ref &) { return PhoneMediaSetup{}; });

} // namespace halvestra
