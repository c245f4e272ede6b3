/*
 * Fixes the rules by which EventManager stores and calls handlers. on() ties a handler to a
 * Listener, and emit() calls those registered for the event's exact class in the order of
 * registration. An emit works from the list as it stood at its start, so changes made by a handler
 * count from the next emit on. The exception is a handler whose Listener has died, which is no
 * longer called. The last test covers the text form of ErrorCause.
 */
#include "talvenet/event_manager/internal_events.h"

#include "support/talvenet/log_capture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace talvenet;
using talvenet::testing::LogCapture;

namespace {

// With EventDerived, a class and its subclass for testing that dispatch ignores inheritance.
struct EventBase : EventType
{
    TALVENET_EVENT(EventBase)
};
struct EventDerived final : EventBase
{
    TALVENET_EVENT(EventDerived)
};

} // namespace

TEST(EventManager, EmitWithoutListenersIsSilent)
{
    LogCapture logs;
    EventManager manager;
    // An event nobody listens for is normal: it must not leave a log entry at any level.
    manager.emit(EventStateChanged{});
    EXPECT_FALSE(manager.hasListeners<EventStateChanged>());
    EXPECT_TRUE(logs.events().empty());
}

TEST(EventManager, DispatchIsByExactClassInOrder)
{
    EventManager manager;
    std::vector<std::string> calls;
    Listener a, b, c, d;
    manager.on<EventOnSuccessResponse>(a, [&](const auto &) { calls.push_back("a"); });
    manager.on<EventOnSuccessResponse>(b, [&](const auto &) { calls.push_back("b"); });
    manager.on<EventOnErrorResponse>(c, [&](const auto &) { calls.push_back("c"); });
    manager.on<EventBase>(d, [&](const auto &) { calls.push_back("base"); });

    manager.emit(EventOnSuccessResponse{});
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    calls.clear();
    manager.emit(EventDerived{}); // a subclass is not its base
    EXPECT_TRUE(calls.empty());
    manager.emit(EventBase{});
    EXPECT_EQ(calls, (std::vector<std::string>{"base"}));
}

// A Listener has one entry for each event class. Registering a again drops a1 and appends a2, so
// the order a, b becomes b, a2.
TEST(EventManager, RegisteringAgainKeepsOneEntryPlacedLast)
{
    EventManager manager;
    std::vector<std::string> calls;
    Listener a, b;
    manager.on<EventSdp>(a, [&](const auto &) { calls.push_back("a1"); });
    manager.on<EventSdp>(b, [&](const auto &) { calls.push_back("b"); });
    manager.on<EventSdp>(a, [&](const auto &) { calls.push_back("a2"); });
    manager.emit(EventSdp{});
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a2"}));
}

// An exception stays inside the emit: the caller doesn't see it, and the handlers after the
// throwing one still run.
TEST(EventManager, ThrowingHandlerIsLoggedAndOthersRun)
{
    LogCapture logs;
    EventManager manager;
    int after = 0;
    Listener a, b;
    manager.on<EventSdp>(a, [](const auto &) { throw std::runtime_error("boom"); });
    manager.on<EventSdp>(b, [&](const auto &) { ++after; });
    manager.emit(EventSdp{});
    EXPECT_EQ(after, 1);
    ASSERT_EQ(logs.messages(LogLevel::error), std::vector<std::string>{"boom"});
    // The log record carries the error itself besides its text.
    EXPECT_TRUE(logs.events().front().error);
}

TEST(EventManager, ChangesDuringEmitApplyToLaterEmits)
{
    EventManager manager;
    std::vector<std::string> calls;
    Listener first, second, added;
    // second is removed and added is registered while the first emit runs, yet that emit still
    // calls second and not added. In the next emit this handler registers added once more, which
    // replaces its entry, so it is called just once.
    manager.on<EventStateChanged>(first, [&](const auto &) {
        calls.push_back("first");
        manager.remove<EventStateChanged>(second);
        manager.on<EventStateChanged>(added, [&](const auto &) { calls.push_back("added"); });
    });
    manager.on<EventStateChanged>(second, [&](const auto &) { calls.push_back("second"); });
    manager.emit(EventStateChanged{});
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    manager.emit(EventStateChanged{});
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(EventManager, RemoveAndHasListeners)
{
    LogCapture logs;
    EventManager manager;
    Listener a, stranger;
    // Removing from an event class with no list is silent. Once a list exists, as below, removing
    // a Listener that isn't in it logs a warning.
    manager.remove<EventStateChanged>(a); // no list: silent
    EXPECT_TRUE(logs.events().empty());

    manager.on<EventStateChanged>(a, [](const auto &) {});
    EXPECT_TRUE(manager.hasListeners<EventStateChanged>());
    manager.remove<EventStateChanged>(stranger);
    EXPECT_EQ(logs.messages(LogLevel::warning),
              std::vector<std::string>{"Failed to remove any listeners for EventType "
                                       "EventStateChanged"});
    manager.remove<EventStateChanged>(a);
    // Removing the last handler makes the class count as having no listeners again.
    EXPECT_FALSE(manager.hasListeners<EventStateChanged>());
    EXPECT_FALSE(manager.hasListeners<EventSdp>());
}

TEST(EventManager, HandlersDieWithTheirListener)
{
    EventManager manager;
    int calls = 0;
    {
        // This form of on() returns the Listener, and leaving the block destroys it and so
        // unregisters the handler. If the result were not kept, the handler would be gone at once.
        Listener scoped = manager.on<EventSdp>([&](const EventSdp &) { ++calls; });
        manager.emit(EventSdp{});
    }
    manager.emit(EventSdp{});
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(manager.hasListeners<EventSdp>());

    // An owner destroyed by an earlier handler of the same emit is not called back.
    struct Owner
    {
        Listener listener;
        int *calls;
    };
    auto owner = std::make_unique<Owner>(Owner{{}, &calls});
    Listener killer;
    // Registered first, so it runs first and destroys the owner of the next handler.
    manager.on<EventSdp>(killer, [&](const auto &) { owner.reset(); });
    // Holds a plain pointer to the owner, which is dangling by the time its turn comes. Calling it
    // would read freed memory; calls staying at 1 shows that it was skipped.
    manager.on<EventSdp>(owner->listener, [o = owner.get()](const auto &) { ++*o->calls; });
    manager.emit(EventSdp{});
    EXPECT_EQ(calls, 1);
}

// Merging works as if each source entry were registered on the target again. The target has a, c
// and the source b, a: b is appended, then a moves to the end, giving c, b, a. The source's entry
// for c is under another event class, so c keeps its place here.
TEST(EventManager, AddAllEventHandlersKeepsOneEntryEachInSourceOrder)
{
    EventManager target, source;
    std::vector<std::string> calls;
    Listener a, b, c;
    target.on<EventSdp>(a, [&](const auto &) { calls.push_back("a"); });
    target.on<EventSdp>(c, [&](const auto &) { calls.push_back("c"); });
    source.on<EventSdp>(b, [&](const auto &) { calls.push_back("b"); });
    source.on<EventSdp>(a, [&](const auto &) { calls.push_back("a"); });
    source.on<EventOnDialogError>(c, [&](const auto &) { calls.push_back("dialog"); });
    target.addAllEventHandlers(source);
    target.emit(EventSdp{});
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "b", "a"}));
    calls.clear();
    target.emit(EventOnDialogError{});
    EXPECT_EQ(calls, (std::vector<std::string>{"dialog"}));
}

TEST(EventManager, RelayedEventIsTheSameObject)
{
    EventManager inner, outer;
    const EventType *seen = nullptr;
    Listener relay = inner.on<EventOnRequestTimeout>(
        [&](const EventOnRequestTimeout &event) { outer.emit(event); });
    Listener sink =
        outer.on<EventOnRequestTimeout>([&](const EventOnRequestTimeout &event) { seen = &event; });
    const EventOnRequestTimeout event;
    inner.emit(event);
    // Comparing addresses shows that the event is passed on by reference through both managers; a
    // copy would have another address.
    EXPECT_EQ(seen, &event);
}

// Missing parts are printed as null, while a code of 0 is printed as 0: absence is a state of its
// own, not a zero.
TEST(ErrorCause, TextForm)
{
    EXPECT_EQ((ErrorCause{486, "Busy", std::nullopt}).toString(),
              "Code: [486], Cause: Busy, Reason: null");
    EXPECT_EQ((ErrorCause{0, "disconnect", "close by local"}).toString(),
              "Code: [0], Cause: disconnect, Reason: close by local");
    EXPECT_EQ(ErrorCause{}.toString(), "Code: [null], Cause: null, Reason: null");
}
