/*
 * Connects one engine's signals to a single list, so events of different kinds keep their relative
 * order.
 */
#include "support/phone/phone_engine_event_log.h"

using namespace halvestra;

PhoneEngineEventLog::PhoneEngineEventLog(PhoneEngine &engine)
{
    const auto record = [this](PhoneEngineEvent event) { events.append(std::move(event)); };
    connect(&engine, &PhoneEngine::callStarted, this, record);
    connect(&engine, &PhoneEngine::callConfirmed, this, record);
    connect(&engine, &PhoneEngine::callEnded, this, record);
    // This handler takes no signal arguments, so the event value is built here. With `this` as
    // context, the connection ends with the log.
    connect(&engine, &PhoneEngine::disconnected, this, [record] { record(EngineDisconnected{}); });
    connect(&engine, &PhoneEngine::registrationFailed, this,
            [record] { record(EngineRegistrationFailed{}); });
    connect(&engine, &PhoneEngine::registered, this, [record] { record(EngineRegistered{}); });
}
