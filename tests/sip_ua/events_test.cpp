// The public event classes: a handler hears exactly the class it registered for.
#include "talvenet/event_manager/events.h"

#include <gtest/gtest.h>

using namespace talvenet;

// One Listener handle carries all three registrations, yet each handler is called only for its own
// event class. The order in `heard` follows the emits, not the registrations.
TEST(PublicEvents, HandlersHearOnlyTheirOwnClass)
{
    EventManager manager;
    std::vector<std::string> heard;
    Listener l = manager.on<EventCallFailed>(
        [&](const EventCallFailed &e) { heard.push_back("failed " + e.cause.cause.value_or("")); });
    manager.on<EventCallEnded>(l, [&](const EventCallEnded &e) {
        heard.push_back("ended " + e.cause.cause.value_or(""));
    });
    manager.on<EventRegistered>(l, [&](const EventRegistered &) { heard.push_back("registered"); });

    EventCallEnded ended;
    // The status code and reason are left out here; the handler prints only the cause, so "BYE
    // Received" is what shows up.
    ended.cause = ErrorCause{std::nullopt, "BYE Received", std::nullopt};
    manager.emit(ended);
    EventCallFailed failed;
    failed.cause = ErrorCause{486, "Busy", "Busy Here"};
    manager.emit(failed);
    // No handler is registered for this class, so it must leave no entry between "failed Busy" and
    // "registered".
    manager.emit(EventUnregister());
    manager.emit(EventRegistered());
    EXPECT_EQ(heard, (std::vector<std::string>{"ended BYE Received", "failed Busy", "registered"}));
    EXPECT_TRUE(manager.hasListeners<EventCallEnded>());
    EXPECT_FALSE(manager.hasListeners<EventNewMessage>());
    EXPECT_EQ(EventRegistrationExpiring().toString(), "EventRegistrationExpiring");
    EXPECT_EQ(EventCallMuted().toString(), "EventCallMuted");
}
