// Going online and staying online on the real engine: the PBX's provisioning answers, renewals
// the PBX refuses or moves elsewhere, and a desktop whose window is hidden or never shown.
#include "phone_flow_fixture.h"

#include "features/auth/auth_controller.h"

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const QString sessionPath = QStringLiteral("/api/v1/mobile/phone-session");

// One answer of the PBX to the first request and what must follow from it. The name ends up in the
// test's name, so it has to be unique and made of letters and digits.
struct ProvisioningRow
{
    const char *name;
    HttpResponse answer;
    PhoneError error;
    bool retries;
};

const ProvisioningRow provisioningRows[] = {
    {"Refused403",
     HttpResponse::error(403, QStringLiteral("PHONE_NO_NUMBER"), QStringLiteral("No number.")),
     PhoneError::provisioningFailed, false},
    {"Unavailable503",
     HttpResponse::error(503, QStringLiteral("PHONE_UNAVAILABLE"), QStringLiteral("Later.")),
     PhoneError::provisioningFailed, true},
    // The request runs into the client's receive timeout.
    {"Silence", HttpResponse::ofMode(HttpResponse::Mode::silent), PhoneError::pbxUnreachable, true},
};

} // namespace

// The parameter is an index into provisioningRows, so gtest handles a plain int and the row is
// looked up inside the test.
class ProvisioningRowTest : public PhoneFlowTest, public ::testing::WithParamInterface<int>
{
protected:
    int sessionRequests() const { return int(app->pbx.server().requestsTo(sessionPath).size()); }
};

TEST_P(ProvisioningRowTest, TheAnswerDecidesTheErrorAndTheRetry)
{
    const ProvisioningRow &row = provisioningRows[GetParam()];
    routes->sessionAnswer = row.answer;
    phone();
    app->signIn();
    // Twice the usual wait, because the silent row has to sit through the client's receive timeout
    // before the error appears.
    ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::error; }, 2 * kWait));
    EXPECT_EQ(phone()->state().error, row.error);
    EXPECT_FALSE(network->kamailio().log().contains("registering")) << "no socket was opened";
    const int first = sessionRequests();

    if (!row.retries) {
        // A minute is twelve times the 5 s after which the other rows retry, so a retry planned by
        // mistake would show.
        app->clock->advance(60s);
        EXPECT_FALSE(waitUntil([&] { return sessionRequests() > first; }, 500ms));
        EXPECT_EQ(status(), PhoneStatus::error);
        EXPECT_EQ(phone()->state().error, row.error);
        return;
    }
    // The PBX answers again: the retry 5 s later goes online, the error in sight until then.
    routes->sessionAnswer.reset();
    // 4999 ms and then 1 ms close in on the 5 s from both sides: a retry that is early fails the
    // first wait, one that is late fails the second.
    app->clock->advance(4999ms);
    EXPECT_FALSE(waitUntil([&] { return sessionRequests() > first; }, 200ms));
    app->clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return sessionRequests() > first; }, kWait));
    // The second request is already out, yet the error must stay until the phone is ready, so a
    // retry does not clear it when it starts.
    EXPECT_EQ(status(), PhoneStatus::error);
    EXPECT_EQ(phone()->state().error, row.error);
    ASSERT_TRUE(reaches(PhoneStatus::ready)) << network->kamailio().log().toStdString();
    EXPECT_EQ(phone()->state().error, std::nullopt);
}

// The range ends before the size, so three rows give 0, 1 and 2, and a new row is picked up
// without a change here.
INSTANTIATE_TEST_SUITE_P(Answers, ProvisioningRowTest,
                         ::testing::Range(0, int(std::size(provisioningRows))),
                         [](const auto &info) { return provisioningRows[info.param].name; });

enum class RenewalAnswer { unauthorized401, forbidden403, anotherServer };

class RenewalRowTest : public PhoneFlowTest, public ::testing::WithParamInterface<RenewalAnswer>
{};

TEST_P(RenewalRowTest, ARenewalThatCannotGoOnEndsTheSessionAndItsCall)
{
    routes->expiresInSeconds = 120;
    ASSERT_TRUE(online());
    auto alice = colleague("alice");
    call(QStringLiteral("alice"));
    ASSERT_TRUE(reaches(PhoneStatus::inCall));

    // The answer is swapped only now, so that the first session and the call are set up normally
    // and just the renewal meets it.
    switch (GetParam()) {
    case RenewalAnswer::unauthorized401:
        routes->sessionAnswer = HttpResponse::error(401, QStringLiteral("MOBILE_SESSION_INVALID"),
                                                    QStringLiteral("The session is not valid."));
        break;
    case RenewalAnswer::forbidden403:
        routes->sessionAnswer = HttpResponse::error(403, QStringLiteral("PHONE_NO_NUMBER"),
                                                    QStringLiteral("No number."));
        break;
    case RenewalAnswer::anotherServer:
        // The renewal itself still succeeds here; what differs is the host in the address it hands
        // out, and that alone must end the session.
        routes->url =
            network->url().replace(QStringLiteral("localhost"), QStringLiteral("127.0.0.1"));
        break;
    }
    // The renewal comes min(120 s / 3, 60 s) = 40 s before the end.
    app->clock->advance(80s);
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, kWait));
    if (GetParam() == RenewalAnswer::unauthorized401) {
        // The signed-in client's 401 ends the sign-in itself, which takes the phone offline.
        ASSERT_TRUE(reaches(PhoneStatus::idle));
        EXPECT_EQ(app->auth()->state().kind, AuthKind::signedOut);
        EXPECT_EQ(phone()->state().error, std::nullopt);
    } else {
        ASSERT_TRUE(reaches(PhoneStatus::error));
        EXPECT_EQ(phone()->state().error, PhoneError::sessionExpired);
    }
    // The old account is taken off the registrar, and nothing comes back by itself.
    ASSERT_TRUE(waitUntil(
        [&] {
            return network->kamailio().log().contains("au=<101-a1> ua=<Halvestra Employee "
                                                      "Mobile> expires=<0>");
        },
        kWait))
        << network->kamailio().log().toStdString();
    // By now the session has ended and the old account is off the registrar, so a further session
    // within the next 30 s would be an unwanted restart.
    const int issued = routes->sessionsIssued;
    app->clock->advance(30s);
    EXPECT_FALSE(waitUntil([&] { return routes->sessionsIssued > issued; }, 500ms));
}

INSTANTIATE_TEST_SUITE_P(Answers, RenewalRowTest,
                         ::testing::Values(RenewalAnswer::unauthorized401,
                                           RenewalAnswer::forbidden403,
                                           RenewalAnswer::anotherServer),
                         [](const auto &info) {
                             // There is no default, so compilers can warn when an enumerator has
                             // no name here; the empty string after the switch only gives the last
                             // path a return.
                             switch (info.param) {
                             case RenewalAnswer::unauthorized401:
                                 return std::string("Unauthorized401");
                             case RenewalAnswer::forbidden403:
                                 return std::string("Forbidden403");
                             case RenewalAnswer::anotherServer:
                                 return std::string("AnotherServer");
                             }
                             return std::string();
                         });

// A desktop rings while its window is hidden, and after a "--background" start that never
// showed it.
enum class Background { windowHidden, startedInTheBackground };

class BackgroundRowTest : public PhoneFlowTest, public ::testing::WithParamInterface<Background>
{};

TEST_P(BackgroundRowTest, TheDesktopStaysOnlineAndCallsStillRing)
{
    // This state is in place before online() first reads the controller and is not reported as a
    // change, whereas the other row goes online first and then hears inactive and hidden.
    if (GetParam() == Background::startedInTheBackground)
        lifecycle->current = AppLifecycleState::inactive;
    ASSERT_TRUE(online());
    if (GetParam() == Background::windowHidden) {
        lifecycle->report(AppLifecycleState::inactive);
        lifecycle->report(AppLifecycleState::hidden);
    }
    EXPECT_FALSE(
        waitUntil([&] { return status() != PhoneStatus::ready; }, std::chrono::milliseconds(500)));
    // Checked apart from the status, because the phone could unregister and register again between
    // two looks at it.
    EXPECT_FALSE(network->kamailio().log().contains("expires=<0>"));

    // An incoming call is the real proof: it arrives only if Kamailio still holds a working
    // registration.
    auto alice = colleague("alice");
    EXPECT_TRUE(runSync(alice->helper->call("101", true)));
    ASSERT_TRUE(reaches(PhoneStatus::incoming));
    unawaited(phone()->answer(), ignoreTaskError);
    ASSERT_TRUE(reaches(PhoneStatus::inCall));
    alice->call->hangup();
    ASSERT_TRUE(reaches(PhoneStatus::ready));
}

INSTANTIATE_TEST_SUITE_P(Windows, BackgroundRowTest,
                         ::testing::Values(Background::windowHidden,
                                           Background::startedInTheBackground),
                         [](const auto &info) {
                             // With two values one comparison is enough; a third would share the
                             // second name, which gtest does not accept.
                             return std::string(info.param == Background::windowHidden
                                                    ? "WindowHidden"
                                                    : "StartedInTheBackground");
                         });
