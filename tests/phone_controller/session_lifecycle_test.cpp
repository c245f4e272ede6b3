// Going online, staying online and going offline: the status machine's session rows and its
// timers, with provisioning from the fake PBX over pinned TLS.

#include "phone_controller_fixture.h"

#include "features/auth/push_registrations.h"
#include "platform/api/api_client.h"
#include "platform/api/api_exception.h"
#include "platform/api/pbx_tls.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"

#include "support/run_sync.h"

#include <stdexcept>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const QString sessionPath = QStringLiteral("/api/v1/mobile/phone-session");

} // namespace

TEST_F(PhoneControllerTest, SignInProvisionsStartsAndRegisters)
{
    EXPECT_EQ(status(), PhoneStatus::idle);
    goConnecting();
    const auto &started = engine->starts.first();
    EXPECT_EQ(started.credentials.username, routes->username);
    EXPECT_EQ(started.credentials.addressOfRecord, routes->addressOfRecord);
    EXPECT_EQ(started.displayName, app->pbx.subscriber.displayName);
    // The SIP socket trusts only the PBX's own authority.
    ASSERT_TRUE(started.socketTls.has_value());
    EXPECT_EQ(started.socketTls->caCertificates().size(), 1);
    const HttpRequest request = app->pbx.server().requestsTo(sessionPath).last();
    EXPECT_TRUE(request.header("authorization").startsWith("Bearer "));

    engine->sendRegistered();
    EXPECT_EQ(status(), PhoneStatus::ready);
    EXPECT_FALSE(error());
}

TEST_F(PhoneControllerTest, ProvisioningFailuresAndTheirRetries)
{
    // A lost connection and the 5xx answers are retried after 5 s. The 4xx answers are final,
    // since asking again would not change them, and the phone stays in error.
    const struct
    {
        const char *name;
        HttpResponse answer;
        PhoneError error;
        bool retries;
    } cases[] = {
        {"no answer", HttpResponse::ofMode(HttpResponse::Mode::close), PhoneError::pbxUnreachable,
         true},
        {"503", HttpResponse::error(503, QStringLiteral("PHONE_UNAVAILABLE"), QStringLiteral("x")),
         PhoneError::provisioningFailed, true},
        {"500", HttpResponse::error(500, QStringLiteral("INTERNAL"), QStringLiteral("x")),
         PhoneError::provisioningFailed, true},
        {"403", HttpResponse::error(403, QStringLiteral("PHONE_NO_NUMBER"), QStringLiteral("x")),
         PhoneError::provisioningFailed, false},
        {"422", HttpResponse::error(422, QStringLiteral("INVALID"), QStringLiteral("x")),
         PhoneError::provisioningFailed, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh app for each case, so no timer, request or engine start carries over from the
        // one before.
        makeApp(AppOs::macos);
        routes->sessionAnswer = c.answer;
        signIn();
        ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::error; }));
        EXPECT_EQ(error(), c.error);
        EXPECT_TRUE(engine->starts.isEmpty());
        // (Qt's network layer may send a request again on a connection cut before any answer,
        // so requests are compared, not counted.)
        const int first = sessionRequests();

        // 4999 ms and then 1 ms pin the retry delay to exactly 5 s.
        advance(4999ms);
        EXPECT_EQ(sessionRequests(), first);
        advance(1ms);
        if (c.retries) {
            ASSERT_TRUE(waitUntil([&] { return sessionRequests() > first; }));
            // The retry keeps the error in sight while it runs, and after it fails again.
            EXPECT_EQ(status(), PhoneStatus::error);
            EXPECT_EQ(error(), c.error);
            // The next retry is planned only once the failed answer has been handled. Advancing
            // the clock before that timer exists would use up the 5 s without firing anything.
            ASSERT_TRUE(waitUntil([&] { return clock->activeTimers() > 0; }));
            const int second = sessionRequests();
            advance(5s);
            ASSERT_TRUE(waitUntil([&] { return sessionRequests() > second; }));
            // Once the PBX answers, the phone comes up and the error goes.
            routes->sessionAnswer.reset();
            ASSERT_TRUE(waitUntil([&] { return clock->activeTimers() > 0; }));
            advance(5s);
            ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 1; }));
            engine->sendRegistered();
            EXPECT_EQ(status(), PhoneStatus::ready);
            EXPECT_FALSE(error());
        } else {
            // Twelve times the retry delay, so a retry that was merely late would show up too.
            advance(60s);
            settle();
            EXPECT_EQ(sessionRequests(), first);
            EXPECT_EQ(status(), PhoneStatus::error);
        }
    }
}

TEST_F(PhoneControllerTest, SipAddressesThatAreNotEncryptedAndVerifiedAreRefused)
{
    routes->url = QStringLiteral("ws://127.0.0.1:8088/ws");
    signIn();
    ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::error; }));
    EXPECT_EQ(error(), PhoneError::insecureConnection);
    EXPECT_TRUE(engine->starts.isEmpty()); // no socket was opened
    advance(30s);
    // The refusal is final: six retry delays pass without a second request.
    EXPECT_EQ(sessionRequests(), 1);
}

TEST_F(PhoneControllerTest, AnEngineThatCannotStartIsRetried)
{
    engine->startFailure = std::make_exception_ptr(std::runtime_error("no audio device"));
    signIn();
    ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::error; }));
    EXPECT_EQ(error(), PhoneError::connectionFailed);
    engine->startFailure = nullptr;
    advance(5s);
    // The failed attempt is recorded as a start as well, so the retry is the second one.
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 2; }));
    EXPECT_EQ(status(), PhoneStatus::error); // still showing the error until registered
    engine->sendRegistered();
    EXPECT_EQ(status(), PhoneStatus::ready);
    EXPECT_FALSE(error());
}

TEST_F(PhoneControllerTest, AlreadyExpiredCredentialsExpireTheSession)
{
    // The credentials are already over when they arrive, so they never reach the engine.
    routes->expiresInSeconds = 0;
    signIn();
    ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::error; }));
    EXPECT_EQ(error(), PhoneError::sessionExpired);
    EXPECT_TRUE(engine->starts.isEmpty());
    advance(60s);
    EXPECT_EQ(sessionRequests(), 1); // nothing restarts it by itself
}

TEST_F(PhoneControllerTest, AFailureOutsideTheApiStillLetsThePhoneTryAgain)
{
    // A client whose token source breaks: the request fails with no ApiException.
    auto failing = std::make_shared<bool>(true);
    // Replaces the app's client with one for the same PBX and pinned authority whose token
    // callback throws while the flag is set. The flag is shared, so the test can repair the client
    // in place without building a new app.
    makeApp(AppOs::macos, {authenticatedClientProvider.overrideWith([this, failing](Ref &ref) {
                const AuthState auth = ref.watch(authControllerProvider);
                // Without a signed-in session there is no access token to read, so the client is
                // null.
                if (auth.kind != AuthKind::signedIn)
                    return std::shared_ptr<ApiClient>();
                const QString token = auth.session->accessToken;
                return std::make_shared<ApiClient>(
                    app->pbx.apiUrl(), pinnedHttpAdapter(TestPki::instance().caA.pem()),
                    [failing, token]() -> QCoro::Task<std::optional<QString>> {
                        if (*failing)
                            throw std::runtime_error("token store broke");
                        co_return token;
                    });
            })});
    signIn();
    ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::error; }));
    EXPECT_EQ(error(), PhoneError::provisioningFailed);
    *failing = false;
    // The exception is treated like a provisioning failure that can pass: the usual 5 s retry runs
    // and now gets its token.
    advance(5s);
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 1; }));
    engine->sendRegistered();
    EXPECT_EQ(status(), PhoneStatus::ready);
}

TEST_F(PhoneControllerTest, RenewalComesBeforeExpiry)
{
    // remaining − min(remaining/3, 60 s): 90 s → after 60 s; 30 min → one minute before.
    const struct
    {
        qint64 lifetime;
        std::chrono::milliseconds renewedAfter;
    } cases[] = {{90, 60s}, {1800, 1740s}, {9, 6s}};
    // The 9 s case shows the short end: a third of it is 3 s, below the 60 s cap, so the renewal
    // comes after 6 s.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lifetime);
        makeApp(AppOs::macos);
        routes->expiresInSeconds = c.lifetime;
        goOnline();
        // One millisecond before the renewal is due, the request that provisioned the phone is
        // still the only one.
        advance(c.renewedAfter - 1ms);
        EXPECT_EQ(sessionRequests(), 1);
        advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return engine->credentialUpdates.size() == 1; }));
        EXPECT_EQ(sessionRequests(), 2);
        EXPECT_EQ(status(), PhoneStatus::ready);
        EXPECT_EQ(engine->starts.size(), 1); // renewed in place, not restarted
    }
}

TEST_F(PhoneControllerTest, RenewalRetriesAfterAFailure)
{
    // After a failed renewal: min(remaining/3, 10 s), none with a second or less left.
    routes->expiresInSeconds = 90;
    goOnline();
    routes->sessionAnswer =
        HttpResponse::error(503, QStringLiteral("PHONE_UNAVAILABLE"), QStringLiteral("x"));
    // 90 s less a third of it: the first renewal is due now and meets the 503.
    advance(60s);
    ASSERT_TRUE(waitUntil([&] { return state().error == PhoneError::renewalFailed; }));
    EXPECT_EQ(status(), PhoneStatus::ready); // still registered: only the error shows
    // 30 s left → 10 s.
    advance(9999ms);
    // Two requests so far: the provisioning and the failed renewal.
    EXPECT_EQ(sessionRequests(), 2);
    advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return sessionRequests() == 3; }));
    // One timer runs for the session's end all along, so a second one shows that the next retry is
    // planned and the clock may move on.
    ASSERT_TRUE(waitUntil([&] { return clock->activeTimers() >= 2; }));
    // 20 s left → 6666 ms, then 13.3 s left → 4444 ms ...
    advance(6666ms);
    ASSERT_TRUE(waitUntil([&] { return sessionRequests() == 4; }));
    // A renewal that succeeds clears the error.
    routes->sessionAnswer.reset();
    ASSERT_TRUE(waitUntil([&] { return clock->activeTimers() >= 2; }));
    // 20000 − 6666 leaves 13334 ms, and a third of that, rounded down, is 4444 ms.
    advance(4444ms);
    ASSERT_TRUE(waitUntil([&] { return engine->credentialUpdates.size() == 1; }));
    EXPECT_FALSE(error());
    EXPECT_EQ(status(), PhoneStatus::ready);
}

TEST_F(PhoneControllerTest, RenewalRetryDelaysNearTheEnd)
{
    const struct
    {
        qint64 leftSeconds;
        std::optional<std::chrono::milliseconds> retryAfter;
    } cases[] = {{30, 10s}, {9, 3s}, {1, std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.leftSeconds);
        makeApp(AppOs::macos);
        routes->expiresInSeconds = 600;
        goOnline();
        // The renewal hands out the same end again, so no further renewal is planned.
        const QDateTime end = clock->now().addSecs(600);
        // The PBX adds 600 s to this time, so each later answer carries the same `end` however far
        // the clock has moved.
        routes->now = [end] { return end.addSecs(-600); };
        // 600 s less the 60 s cap. This renewal succeeds but gains no time, which leaves 60 s and
        // no planned request to disturb the counts below.
        advance(540s);
        ASSERT_TRUE(waitUntil([&] { return engine->credentialUpdates.size() == 1; }));
        routes->sessionAnswer =
            HttpResponse::error(503, QStringLiteral("PHONE_UNAVAILABLE"), QStringLiteral("x"));
        // Moves to the point where leftSeconds remain. For 9 the clock advances 51 s, and the
        // retry is then due after 9/3 = 3 s.
        advance(std::chrono::seconds(60 - c.leftSeconds));
        const int before = sessionRequests();
        // A registration failure asks for fresh credentials with what is left then.
        engine->sendRegistrationFailed();
        EXPECT_EQ(error(), PhoneError::registrationFailed);
        if (!c.retryAfter) {
            // Stops 1 ms short of the session's end, so the check is about the retry that was not
            // planned and not about the expiry.
            advance(999ms);
            EXPECT_EQ(sessionRequests(), before);
            continue;
        }
        advance(*c.retryAfter - 1ms);
        EXPECT_EQ(sessionRequests(), before);
        advance(1ms);
        EXPECT_TRUE(waitUntil([&] { return sessionRequests() == before + 1; }));
    }
}

TEST_F(PhoneControllerTest, RenewalThatCannotExtendTheSessionExpires)
{
    // A refusal, or an answer for a different socket address or account, cannot continue the
    // running registration. The controller ends the session in these cases without waiting for the
    // 30 s that remain.
    const struct
    {
        const char *name;
        std::function<void(FakePbxPhone &)> change;
    } cases[] = {
        {"403",
         [](FakePbxPhone &r) {
             r.sessionAnswer =
                 HttpResponse::error(403, QStringLiteral("PHONE_NO_NUMBER"), QStringLiteral("x"));
         }},
        {"another address", [](FakePbxPhone &r) { r.url = QStringLiteral("wss://127.0.0.2/ws"); }},
        {"another account", [](FakePbxPhone &r) { r.addressOfRecord = QStringLiteral("102"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        makeApp(AppOs::macos);
        routes->expiresInSeconds = 90;
        goOnline();
        placeCall();
        // Changed after the phone is online, so the provisioning was normal and the renewal is the
        // first to see the difference.
        c.change(*routes);
        advance(60s);
        ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::error; }));
        EXPECT_EQ(error(), PhoneError::sessionExpired);
        // The running call ended with the session.
        EXPECT_EQ(callUi->ended.size(), 1);
        EXPECT_FALSE(engine->running());
        advance(60s);
        // The provisioning and the one renewal; an expired session is not retried.
        EXPECT_EQ(sessionRequests(), 2);
    }
}

TEST_F(PhoneControllerTest, ARenewalAnswerThatReachesNoFurtherLetsTheSessionExpire)
{
    routes->expiresInSeconds = 90;
    goOnline();
    // The PBX hands out the same expiry again.
    const QDateTime fixed = clock->now().addSecs(90);
    routes->now = [fixed] { return fixed.addSecs(-90); };
    // The renewal at 60 s is accepted and its credentials reach the engine, but they still end at
    // 90 s.
    advance(60s);
    ASSERT_TRUE(waitUntil([&] { return engine->credentialUpdates.size() == 1; }));
    // Now at 89 s. With 30 s left, the usual rule would have renewed again after 20 s, so this
    // wait is long enough to notice it.
    advance(29s);
    EXPECT_EQ(sessionRequests(), 2); // no further renewal was scheduled
    // Exactly 90 s: the end of the session holds even though the last renewal was answered.
    advance(1s);
    EXPECT_EQ(status(), PhoneStatus::error);
    EXPECT_EQ(error(), PhoneError::sessionExpired);
}

TEST_F(PhoneControllerTest, ExpiryEndsARunningCall)
{
    routes->expiresInSeconds = 90;
    goOnline();
    // Set once the phone is online, so the renewal is held and not the provisioning.
    routes->sessionAnswer = HttpResponse::ofMode(HttpResponse::Mode::hold);
    placeCall();
    advance(60s); // the renewal hangs
    // 60 + 30 = 90 s: the expiry has its own timer and does not wait for the open request.
    advance(30s);
    EXPECT_EQ(status(), PhoneStatus::error);
    EXPECT_EQ(error(), PhoneError::sessionExpired);
    EXPECT_EQ(callUi->ended.size(), 1);
    // The late answer of the renewal is dropped.
    app->pbx.server().releaseHeld(
        HttpResponse::error(503, QStringLiteral("X"), QStringLiteral("x")));
    // Handled as a normal renewal failure, the 503 would replace sessionExpired with
    // renewalFailed.
    settle();
    EXPECT_EQ(error(), PhoneError::sessionExpired);
}

TEST_F(PhoneControllerTest, TransportAndRegistrationLossWithoutACall)
{
    goOnline();
    engine->sendDisconnected();
    EXPECT_EQ(status(), PhoneStatus::error);
    EXPECT_EQ(error(), PhoneError::connectionLost);
    // A lost transport needs a new engine start, which comes after the same 5 s delay as a failed
    // provisioning.
    advance(5s);
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 2; }));
    EXPECT_EQ(error(), PhoneError::connectionLost); // shown while reconnecting
    engine->sendRegistered();
    EXPECT_EQ(status(), PhoneStatus::ready);
    EXPECT_FALSE(error());

    engine->sendRegistrationFailed();
    EXPECT_EQ(status(), PhoneStatus::error);
    EXPECT_EQ(error(), PhoneError::registrationFailed);
    // Fresh credentials come from the renewal retry, not from a reconnect.
    advance(10s);
    // A rejected registration keeps the engine and asks for new credentials instead. With plenty
    // of the session left, the delay is the 10 s cap.
    ASSERT_TRUE(waitUntil([&] { return engine->credentialUpdates.size() == 1; }));
    // Still the first start and the reconnect from above.
    EXPECT_EQ(engine->starts.size(), 2);
}

TEST_F(PhoneControllerTest, ProblemsDuringACallOnlyShowTheirError)
{
    const struct
    {
        const char *name;
        std::function<void(ScriptedPhoneEngine &)> event;
        PhoneError error;
    } cases[] = {
        {"transport", [](ScriptedPhoneEngine &e) { e.sendDisconnected(); },
         PhoneError::connectionLost},
        {"registration", [](ScriptedPhoneEngine &e) { e.sendRegistrationFailed(); },
         PhoneError::registrationFailed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        makeApp(AppOs::macos);
        goOnline();
        placeCall();
        // The same events put a phone without a call into the error status. During a call the
        // status must stay inCall, or the user would lose sight of a conversation that is still
        // running.
        c.event(*engine);
        EXPECT_EQ(status(), PhoneStatus::inCall);
        EXPECT_EQ(error(), c.error);
        // Registering again clears the error and leaves the call's status alone.
        engine->sendRegistered();
        EXPECT_EQ(status(), PhoneStatus::inCall);
        EXPECT_FALSE(error());
    }
    // A renewal failure during a call, too.
    makeApp(AppOs::macos);
    routes->expiresInSeconds = 90;
    goOnline();
    placeCall();
    routes->sessionAnswer = HttpResponse::error(500, QStringLiteral("X"), QStringLiteral("x"));
    // The provisioning at the start was normal; this is the renewal due a third before the 90 s
    // end.
    advance(60s);
    ASSERT_TRUE(waitUntil([&] { return state().error == PhoneError::renewalFailed; }));
    EXPECT_EQ(status(), PhoneStatus::inCall);
}

TEST_F(PhoneControllerTest, ARenewalFailureWhileNotRegisteredFails)
{
    routes->expiresInSeconds = 90;
    // The session's lifetime counts from its provisioning and not from the registration, so the
    // renewal falls due although the engine has not registered.
    goConnecting();
    routes->sessionAnswer = HttpResponse::error(500, QStringLiteral("X"), QStringLiteral("x"));
    advance(60s);
    ASSERT_TRUE(waitUntil([&] { return state().error == PhoneError::renewalFailed; }));
    // A registered phone stays ready with the same error, but here there is no working
    // registration to fall back on.
    EXPECT_EQ(status(), PhoneStatus::error);
}

TEST_F(PhoneControllerTest, NetworkPulsesAreDebouncedAndWaitForTheCall)
{
    goOnline();
    Q_EMIT network->changes();
    // The second pulse, at 500 ms, starts the one-second wait again: nothing happens at 1499 ms,
    // and the restart comes at 1500 ms.
    advance(500ms);
    Q_EMIT network->changes();
    advance(999ms);
    EXPECT_EQ(engine->starts.size(), 1);
    advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 2; }));
    // Gives a second start the chance to appear before the count is checked again.
    settle();
    EXPECT_EQ(engine->starts.size(), 2); // one start for both pulses
    engine->sendRegistered();

    placeCall();
    Q_EMIT network->changes();
    // Twice the debounce time, so the pulse has been dealt with and it is the call that holds back
    // the restart.
    advance(2s);
    EXPECT_EQ(engine->starts.size(), 2);
    EXPECT_EQ(status(), PhoneStatus::inCall);
}

TEST_F(PhoneControllerTest, SignOutDuringACallEndsItAndLeavesIdle)
{
    goOnline();
    placeCall();
    const int stopsBefore = engine->stops;
    runSync(app->auth()->logout());
    EXPECT_EQ(status(), PhoneStatus::idle);
    EXPECT_FALSE(error());
    EXPECT_EQ(callUi->ended.size(), 1);
    // Compared with the earlier count, since the engine may have been stopped before, for instance
    // ahead of a start.
    EXPECT_GT(engine->stops, stopsBefore);
    EXPECT_FALSE(engine->running()); // un-registered
}

TEST_F(PhoneControllerTest, SignOutForgetsThePushRegistration)
{
    goOnline();
    app->storage->values.insert(QStringLiteral("halvestra.push.synced_token"), QStringLiteral("t"));
    runSync(app->auth()->logout());
    // Waited for, because the removal may finish after logout() has returned.
    ASSERT_TRUE(waitUntil([&] {
        return !app->storage->values.contains(QStringLiteral("halvestra.push.synced_token"));
    }));
}

TEST_F(PhoneControllerTest, AReissuedSessionRestartsThePhoneAndTheSameOneDoesNot)
{
    goOnline();
    AuthController *auth = app->auth();
    const AuthState current = auth->state();
    // The same session again: nothing happens.
    auth->updateIdentity(current.identity);
    // An unwanted restart would need the event loop, so it gets a turn before the count is
    // checked.
    settle();
    EXPECT_EQ(engine->starts.size(), 1);
    EXPECT_EQ(status(), PhoneStatus::ready);

    // A new access token with the same trust: the phone goes offline and online again.
    const QString code = QStringLiteral("again");
    app->pbx.pairingCodes.insert(code, FakePbx::PairingCode::valid);
    runSync(auth->pair(app->pbx.apiUrl(), code, std::nullopt));
    // Pairing must really have issued another token; otherwise the restart below would not be tied
    // to it.
    ASSERT_NE(auth->state().session->accessToken, current.session->accessToken);
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 2; }));
    // The new start has not been registered yet, so the phone is not ready again.
    EXPECT_EQ(status(), PhoneStatus::connecting);
}

TEST_F(PhoneControllerTest, RetryStartsAgainAndStartIsRefusedDuringACall)
{
    routes->sessionAnswer =
        HttpResponse::error(403, QStringLiteral("PHONE_NO_NUMBER"), QStringLiteral("x"));
    signIn();
    ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::error; }));
    routes->sessionAnswer.reset();
    // A 403 is not retried on its own, so it takes this call to leave the error. It is not
    // awaited: the connecting status and the cleared error must show at once, before the PBX has
    // answered.
    unawaited(phone()->start(), ignoreTaskError); // the banner's Retry
    EXPECT_EQ(status(), PhoneStatus::connecting);
    EXPECT_FALSE(error());
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 1; }));
    engine->sendRegistered();

    placeCall();
    // Run to its end, so the checks that follow see a start that was refused and not one still on
    // its way.
    runSync(phone()->start());
    EXPECT_EQ(status(), PhoneStatus::inCall);
    EXPECT_EQ(engine->starts.size(), 1);
}

TEST_F(PhoneControllerTest, ARenewalRefusedAsUnauthorizedEndsTheSignIn)
{
    routes->expiresInSeconds = 90;
    goOnline();
    placeCall();
    routes->sessionAnswer =
        HttpResponse::error(401, QStringLiteral("MOBILE_SESSION_INVALID"), QStringLiteral("x"));
    advance(60s);
    // The signed-in client's 401 ends the session, which takes the phone offline with it.
    ASSERT_TRUE(waitUntil([&] { return app->auth()->state().kind == AuthKind::signedOut; }));
    settle();
    EXPECT_EQ(status(), PhoneStatus::idle);
    EXPECT_EQ(callUi->ended.size(), 1);
    EXPECT_FALSE(engine->running());
}

TEST_F(PhoneControllerTest, AnAnswerThatArrivesAfterAStopIsDropped)
{
    routes->sessionAnswer = HttpResponse::ofMode(HttpResponse::Mode::hold);
    signIn();
    // The request must have reached the PBX before the sign-out, or there would be no late answer
    // to drop.
    ASSERT_TRUE(waitUntil([&] { return app->pbx.server().heldCount() == 1; }));
    EXPECT_EQ(status(), PhoneStatus::connecting);
    runSync(app->auth()->logout());
    EXPECT_EQ(status(), PhoneStatus::idle);
    routes->sessionAnswer.reset();
    app->pbx.server().releaseHeld(
        HttpResponse::error(503, QStringLiteral("PHONE_UNAVAILABLE"), QStringLiteral("x")));
    // The late answer has to travel back to the client before the check means anything, hence the
    // extra turns of the event loop.
    settle();
    settle();
    // Compares the whole state, so an error left behind by the 503 would fail here as well.
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::idle));
    // Twice the retry delay: the dropped answer must not have planned a retry either.
    advance(10s);
    EXPECT_TRUE(engine->starts.isEmpty());
}

TEST_F(PhoneControllerTest, ARestartDuringProvisioningHandsTheRequestOnCleanly)
{
    routes->sessionAnswer = HttpResponse::ofMode(HttpResponse::Mode::hold);
    signIn();
    ASSERT_TRUE(waitUntil([&] { return app->pbx.server().heldCount() == 1; }));
    // The user's Retry after a stop: the first request is superseded, not waited for.
    phone()->stop();
    unawaited(phone()->start(), ignoreTaskError);
    // Both requests are now open at the PBX; the second did not wait for the first to finish.
    ASSERT_TRUE(waitUntil([&] { return app->pbx.server().heldCount() == 2; }));
    // While the newer request runs, nothing starts a third one.
    Q_EMIT network->changes();
    // Lets the network debounce run out, so the pulse is acted on while the newer request is still
    // open.
    advance(1s);
    EXPECT_EQ(sessionRequests(), 2);

    // Answers both held requests with a 503. The superseded one must be ignored, and the newer one
    // sets the error and plans the retry.
    app->pbx.server().releaseHeld(
        HttpResponse::error(503, QStringLiteral("PHONE_UNAVAILABLE"), QStringLiteral("x")));
    ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::error; }));
    EXPECT_EQ(error(), PhoneError::provisioningFailed);
    // Both answers are in: neither left a claim behind, so the retry runs and goes online.
    settle();
    routes->sessionAnswer.reset();
    advance(5s);
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 1; }));
    engine->sendRegistered();
    EXPECT_EQ(status(), PhoneStatus::ready);
    // The two held requests and the one retry.
    EXPECT_EQ(sessionRequests(), 3);
}

TEST_F(PhoneControllerTest, ARenewalOvertakenByARestartLeavesTheNewSessionRenewable)
{
    routes->expiresInSeconds = 90;
    goOnline();
    routes->sessionAnswer = HttpResponse::ofMode(HttpResponse::Mode::hold);
    advance(60s);
    // The renewal, due at 60 s, is now open at the PBX and belongs to the session about to be
    // replaced.
    ASSERT_TRUE(waitUntil([&] { return app->pbx.server().heldCount() == 1; }));
    // A restart while the renewal hangs: the new session is provisioned at once.
    routes->sessionAnswer.reset();
    phone()->stop();
    unawaited(phone()->start(), ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 2; }));
    engine->sendRegistered();
    // The new session is already registered, so the 503 reaches just the old renewal. Taken as the
    // new session's failure, it would show renewalFailed.
    app->pbx.server().releaseHeld(
        HttpResponse::error(503, QStringLiteral("PHONE_UNAVAILABLE"), QStringLiteral("x")));
    settle();
    settle();
    EXPECT_EQ(status(), PhoneStatus::ready);
    EXPECT_FALSE(error());
    // The late renewal answer took nothing from the new session: it renews on time.
    const int before = sessionRequests();
    // The new session began when the clock stood at 60 s and also lasts 90 s, so its own renewal
    // is due 60 s later. A renewal still marked as running from the old session would block it.
    advance(60s);
    ASSERT_TRUE(waitUntil([&] { return sessionRequests() == before + 1; }));
    settle();
    EXPECT_EQ(status(), PhoneStatus::ready);
}
