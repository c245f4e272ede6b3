/*
 * Builds a signed-in app around scripted seams so that a test can drive sign-in, registration,
 * calls and timers one step at a time. makeApp() creates the seams, hands them to the app as
 * provider overrides and sets up the phone routes on the app's fake PBX. The helpers build on one
 * another: goOnline() runs goConnecting(), which runs signIn(), and placeCall() expects a phone
 * that is already registered. A test plays the engine's part by sending events through `engine`,
 * moves time with advance(), and uses waitUntil() where real network work has to finish first.
 */
#pragma once

#include "features/auth/auth_controller.h"
#include "features/phone/call_haptics.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_engine_provider.h"
#include "platform/call_ui/call_ui_gateway.h"
#include "platform/network/network_watch.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/platform_capabilities.h"

#include "features/host_channels/native_call_ui_gateway.h"
#include "scripted_call_ui_gateway.h"
#include "support/account_fixture/signed_in_app.h"
#include "support/clock/manual_clock.h"
#include "support/fake_pbx/fake_pbx_phone.h"
#include "support/phone/scripted_lifecycle.h"
#include "support/phone/scripted_phone_engine.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

// Keeps the haptics in the order played, so a test can also check that one was not played.
class RecordingHaptics final : public halvestra::CallHaptics
{
public:
    void play(halvestra::CallHaptic haptic) override { played.append(haptic); }
    QList<halvestra::CallHaptic> played;
};

// The phone controller of a real signed-in app (fake PBX over pinned loopback TLS) with the
// scripted engine, call UI, lifecycle and network watch, every timer on a manual clock.
class PhoneControllerTest : public ::testing::Test
{
public:
    void SetUp() override { makeApp(halvestra::AppOs::macos); }
    void TearDown() override
    {
        // The routes were built on app->pbx, so they go before the app that owns it.
        routes.reset();
        app.reset();
    }

    // May be called again within a test: table tests do so for each case, which puts counts such
    // as engine->starts and sessionRequests() back to zero. Pointers taken from the previous app
    // must not be used afterwards.
    void makeApp(halvestra::AppOs os, std::vector<halvestra::ProviderOverride> extra = {})
    {
        using namespace halvestra;
        routes.reset();
        app.reset();
        // Every run starts from fresh seams: nothing recorded by an earlier run leaks in.
        clock = std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc());
        engine = std::make_shared<ScriptedPhoneEngine>();
        callUi = std::make_shared<ScriptedCallUiGateway>();
        lifecycle = std::make_shared<ScriptedLifecycle>();
        network = std::make_shared<halvestra::NetworkWatch>();
        haptics = std::make_shared<RecordingHaptics>();
        std::vector<ProviderOverride> overrides{
            appClockProvider.overrideWithValue(clock),
            phoneEngineProvider.overrideWithValue(engine),
            callUiGatewayProvider.overrideWithValue(callUi),
            appLifecycleProvider.overrideWithValue(lifecycle),
            networkWatchProvider.overrideWithValue(network),
            callHapticsProvider.overrideWithValue(haptics),
            platformCapabilitiesProvider.overrideWithValue(PlatformCapabilities{os}),
            phoneRandomProvider.overrideWithValue([] { return quint8(7); }),
        };
        for (ProviderOverride &o : extra)
            overrides.push_back(std::move(o));
        app = std::make_unique<SignedInApp>(std::move(overrides));
        routes = std::make_unique<FakePbxPhone>(app->pbx);
        // The PBX reads the same manual clock as the controller, so a lifetime of 90 s ends after
        // exactly 90 s of advance(). The lambda holds its own reference to this run's clock.
        routes->now = [c = clock] { return c->now(); };
    }

    halvestra::PhoneController *phone()
    {
        return app->container->read(halvestra::phoneControllerProvider);
    }
    const halvestra::PhoneState &state() { return phone()->state(); }
    halvestra::PhoneStatus status() { return state().status; }
    std::optional<halvestra::PhoneError> error() { return state().error; }

    void signIn()
    {
        // The result is dropped on purpose: the read makes sure the controller exists before the
        // sign-in happens.
        phone();
        app->signIn();
    }
    // Signed in, provisioned and started; the engine has not registered yet.
    void goConnecting()
    {
        signIn();
        // Expects the first start of a fresh engine. A failed ASSERT here leaves just this helper,
        // not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 1; }));
        ASSERT_EQ(status(), halvestra::PhoneStatus::connecting);
    }
    void goOnline()
    {
        goConnecting();
        engine->sendRegistered();
        ASSERT_EQ(status(), halvestra::PhoneStatus::ready);
    }
    int sessionRequests() const
    {
        return int(
            app->pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/phone-session")).size());
    }
    void settle() { QCoreApplication::processEvents(); }
    // Fires what is due and runs one pass of the event loop. An answer that travels over the
    // network may need longer, so tests follow up with waitUntil().
    void advance(std::chrono::milliseconds step)
    {
        clock->advance(step);
        settle();
    }

    // An outgoing call to 201 from a registered phone, confirmed when asked.
    void placeCall(const QString &callId = QStringLiteral("c1"), bool confirm = true)
    {
        // Counting from the dials so far lets a test place several calls: after one earlier dial
        // this waits for the second.
        const qsizetype dialled = engine->dials.size();
        startCall(QStringLiteral("201"));
        ASSERT_TRUE(waitUntil([&] { return engine->dials.size() == dialled + 1; }));
        engine->sendCallStarted({callId, false, std::nullopt, QStringLiteral("201")},
                                QStringLiteral("sip-") + callId);
        if (confirm) {
            engine->sendCallConfirmed(callId);
            ASSERT_EQ(status(), halvestra::PhoneStatus::inCall);
        }
    }
    void startCall(const QString &number, std::optional<QString> name = std::nullopt)
    {
        // Not awaited, because the test itself must send the engine events that carry the call
        // forward.
        halvestra::unawaited(phone()->call(number, name), halvestra::ignoreTaskError);
    }
    void ring(const QString &callId = QStringLiteral("in1"))
    {
        engine->sendCallStarted({callId, true, QStringLiteral("Bartek"), QStringLiteral("202")},
                                QStringLiteral("sip-") + callId);
    }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<ScriptedPhoneEngine> engine;
    std::shared_ptr<ScriptedCallUiGateway> callUi;
    std::shared_ptr<ScriptedLifecycle> lifecycle;
    std::shared_ptr<halvestra::NetworkWatch> network;
    std::shared_ptr<RecordingHaptics> haptics;
    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<FakePbxPhone> routes;
};
