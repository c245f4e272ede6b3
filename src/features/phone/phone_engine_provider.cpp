/*
 * Binds the abstract PhoneEngine to a TalvenetPhoneEngine, built from the secure key-value storage
 * and the media setup that are read from their own providers.
 */
#include "features/phone/phone_engine_provider.h"

#include "features/phone/phone_media_setup.h"
#include "features/phone/talvenet_phone_engine.h"
#include "runtime/storage/secure_key_value_storage.h"

namespace halvestra {

const Provider<std::shared_ptr<PhoneEngine>> phoneEngineProvider(
    [](Ref &ref) -> std::shared_ptr<PhoneEngine> {
        return std::make_shared<TalvenetPhoneEngine>(ref.read(secureKeyValueStorageProvider),
                                                     ref.read(phoneMediaSetupProvider));
    },
    {false, "phoneEngine"});

} // namespace halvestra
