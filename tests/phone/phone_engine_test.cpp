/*
 * Checks the event side of the phone engine and the scripted engine that stands in for it in
 * tests. Events sent through the script must come out as signals in the same order, and its calls,
 * holds and registration must behave as callers expect. The second test is one long sequence in
 * which each step builds on the state left by the one before, so its steps can't be reordered
 * freely.
 */
#include "features/phone/phone_engine.h"

#include "support/phone/phone_engine_event_log.h"
#include "support/phone/scripted_phone_engine.h"
#include "support/run_sync.h"

#include <gtest/gtest.h>

using namespace halvestra;

TEST(PhoneEngine, EachEventIsItsSignalInTheOrderSent)
{
    ScriptedPhoneEngine engine;
    PhoneEngineEventLog log(engine);
    int registeredSignals = 0;
    // Counted apart from the log, to show that the signal itself fires and does so exactly once.
    QObject::connect(&engine, &PhoneEngine::registered, [&] { ++registeredSignals; });

    const EngineCallStarted started{QStringLiteral("c1"), true, QStringLiteral("Anna"),
                                    QStringLiteral("101")};
    engine.sendRegistered();
    engine.sendCallStarted(started);
    engine.sendCallConfirmed(QStringLiteral("c1"));
    engine.sendCallEnded(QStringLiteral("c1"), CallEndReason::answeredElsewhere);
    engine.sendRegistrationFailed();
    engine.sendDisconnected();

    EXPECT_EQ(log.events,
              (QList<PhoneEngineEvent>{
                  EngineRegistered{}, started, EngineCallConfirmed{QStringLiteral("c1")},
                  EngineCallEnded{QStringLiteral("c1"), CallEndReason::answeredElsewhere},
                  EngineRegistrationFailed{}, EngineDisconnected{}}));
    EXPECT_EQ(registeredSignals, 1);
}

TEST(ScriptedPhoneEngine, KeepsTheEngineContract)
{
    ScriptedPhoneEngine engine;
    EXPECT_FALSE(runSync(engine.dial(QStringLiteral("101")))) << "stopped: nothing is dialled";

    runSync(engine.start(PhoneCredentials{}, QStringLiteral("Anna"), std::nullopt));
    engine.sendRegistered();
    EXPECT_TRUE(engine.isRegistered());
    EXPECT_TRUE(runSync(engine.dial(QStringLiteral("*88123456"), {.silent = true})));
    EXPECT_TRUE(engine.dials.last().silent);

    // The second argument is the call's SIP id, which sipCallId returns further down. The call is
    // the only one at this point, so it is the current one.
    engine.sendCallStarted({QStringLiteral("a"), false, {}, QStringLiteral("101")},
                           QStringLiteral("a@pbx"));
    EXPECT_EQ(engine.currentCallId(), QStringLiteral("a"));
    engine.sendCallStarted({QStringLiteral("b"), false, {}, QStringLiteral("102")});
    EXPECT_EQ(engine.currentCallId(), std::nullopt) << "two calls: none is current";
    EXPECT_EQ(engine.sipCallId(QStringLiteral("a")), QStringLiteral("a@pbx"));

    bool held = false;
    // True means only that the hold was accepted. The call counts as held, and the callback runs,
    // once completeHold reports the other half; an unknown id is refused at once.
    EXPECT_TRUE(engine.hold(QStringLiteral("a"), [&] { held = true; }));
    EXPECT_FALSE(engine.isLocallyHeld(QStringLiteral("a")));
    engine.completeHold(QStringLiteral("a"));
    EXPECT_TRUE(held && engine.isLocallyHeld(QStringLiteral("a")));
    EXPECT_FALSE(engine.hold(QStringLiteral("unknown")));

    // Created only now, so the events sent earlier are not in it and an empty log speaks for stop
    // alone.
    PhoneEngineEventLog log(engine);
    engine.stop();
    EXPECT_FALSE(engine.isRegistered());
    EXPECT_EQ(engine.currentCallId(), std::nullopt);
    // Stopping dropped the calls, so "a" is as unknown here as an id that never existed.
    EXPECT_FALSE(engine.unhold(QStringLiteral("a")));
    engine.updateCredentials(PhoneCredentials{});
    EXPECT_TRUE(engine.credentialUpdates.isEmpty()) << "nothing to update while stopped";
    EXPECT_TRUE(log.events.isEmpty()) << "stop sends no event";

    // start rethrows this exception when its task is awaited, and the engine must then remain
    // stopped instead of half started.
    engine.startFailure = std::make_exception_ptr(std::runtime_error("no WebRTC"));
    EXPECT_THROW(runSync(engine.start(PhoneCredentials{}, std::nullopt, std::nullopt)),
                 std::runtime_error);
    EXPECT_FALSE(engine.running());
}
