/*
 * Follows an outgoing call from the number as written to the PBX's decision on it. Two table tests
 * cover the pure steps, reducing a number to what can be dialled and decoding the answer object.
 * The fixture tests then ask a fake PBX through the app's providers, first whether outbound
 * calling is available and then how one destination should be dialled. Answers and faults are
 * planted in the fake before the request that meets them. Availability turns failures into "not
 * available", while a failed dial throws to its caller.
 */
#include "features/contacts/dialable_number.h"
#include "features/contacts/outbound_calling.h"
#include "platform/api/api_exception.h"
#include "runtime/format_exception.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_directory.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvestra;

TEST(DialableNumberTest, ReducesAddressBookNumbers)
{
    // A zero in parentheses of its own is dropped after a country code, so "+48 (0) 22" becomes
    // "+4822", but "(022)" keeps its zero. A leading "00" turns into "+". Three digits pass and
    // two do not, twenty pass and twenty-one do not. Letters, service codes and a misplaced plus
    // reject the whole input instead of being stripped, because the remaining digits would be a
    // different number.
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {"+48 (0) 22 555-01-01", "+48225550101"},
        {"0048 22 555 01 01", "+48225550101"},
        {"112", "112"},
        {"(022) 555.01/01", "0225550101"},
        {"601\u2013234\u2212567", "601234567"}, // en dash and minus sign
        {"601\u2010234\u2015567", "601234567"}, // the ends of the dash range
        {"\t601 234 567\n", "601234567"},
        {"0 22 555", "022555"},                   // a zero without parentheses stays
        {"+123456789012345678901", std::nullopt}, // 21 digits
        {"+12345678901234567890", "+12345678901234567890"},
        {"12", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"601 ABC", std::nullopt},
        {"*100#", std::nullopt},
        {"#31#601234567", std::nullopt},
        {"++48601", std::nullopt},
        {"601+234", std::nullopt},
        {"٠١٢٣", std::nullopt}, // digits of another script
    };
    // The input is added to the message because a failure inside the loop would not otherwise tell
    // which row it belongs to.
    for (const auto &[number, dialable] : cases)
        EXPECT_EQ(dialableNumber(number), dialable) << number.toStdString();
}

TEST(OutboundDialTest, AnswersAreNormalised)
{
    struct Case
    {
        const char *what;
        QJsonObject answer;
        OutboundDialOutcome outcome;
        std::optional<QString> dialString;
    };
    // The outcomes pbx and emergency hold only together with a non-empty dial string and otherwise
    // fall back to notAllowed. Handset and notAllowed lose any string they carry, so a present
    // dialString means there is something for the PBX to dial. Words are matched exactly: "PBX"
    // and "not_allowed" both end as notAllowed.
    const std::vector<Case> cases{
        {"pbx", {{"outcome", "pbx"}, {"dialString", "90601"}}, OutboundDialOutcome::pbx, "90601"},
        {"emergency",
         {{"outcome", "emergency"}, {"dialString", "112"}},
         OutboundDialOutcome::emergency,
         "112"},
        {"pbx without dial string", {{"outcome", "pbx"}}, OutboundDialOutcome::notAllowed, {}},
        {"pbx with empty dial string",
         {{"outcome", "pbx"}, {"dialString", ""}},
         OutboundDialOutcome::notAllowed,
         {}},
        {"emergency with null",
         {{"outcome", "emergency"}, {"dialString", QJsonValue::Null}},
         OutboundDialOutcome::notAllowed,
         {}},
        {"handset drops its dial string",
         {{"outcome", "handset"}, {"dialString", "112"}},
         OutboundDialOutcome::handset,
         {}},
        {"notAllowed",
         {{"outcome", "notAllowed"}, {"dialString", "1"}},
         OutboundDialOutcome::notAllowed,
         {}},
        {"snake case", {{"outcome", "not_allowed"}}, OutboundDialOutcome::notAllowed, {}},
        {"capitals",
         {{"outcome", "PBX"}, {"dialString", "9"}},
         OutboundDialOutcome::notAllowed,
         {}},
    };
    for (const Case &c : cases) {
        const OutboundDial dial = OutboundDial::fromJson(c.answer);
        EXPECT_EQ(dial.outcome, c.outcome) << c.what;
        EXPECT_EQ(dial.dialString, c.dialString) << c.what;
    }
    // An unknown word is a refusal, but an outcome that is absent or not a string, or an answer
    // that is not an object, is malformed and throws.
    EXPECT_THROW(OutboundDial::fromJson(QJsonObject{{"dialString", "9"}}), FormatException);
    EXPECT_THROW(OutboundDial::fromJson(QJsonObject{{"outcome", 1}}), FormatException);
    EXPECT_THROW(OutboundDial::fromJson(QJsonValue("pbx")), FormatException);
}

class OutboundCallingTest : public ::testing::Test
{
protected:
    SignedInApp app;
    // Built from app.pbx, so it has to stay declared after app: members are initialised in
    // declaration order.
    FakePbxDirectory directory{app.pbx};
    QObject watcher;

    // Listens with an empty callback bound to watcher, then waits for loading to end, so that
    // callers compare a finished result and not one still in flight.
    AsyncValue<OutboundCalling> settledAvailability()
    {
        app.container->watch(&watcher, outboundCallingProvider, [](const auto &) {});
        EXPECT_TRUE(waitUntil(
            [&] { return !app.container->read(outboundCallingProvider)->state().loading; }));
        return app.container->read(outboundCallingProvider)->state();
    }

    // Runs the resolver's coroutine to its end on the test's thread of control; an exception from
    // it comes out here, which the failure test relies on.
    OutboundDial dial(const QString &destination)
    {
        const OutboundDialResolver resolve = app.container->read(outboundDialResolverProvider);
        return runSync(resolve(destination));
    }
};

TEST_F(OutboundCallingTest, AvailabilityNeverFails)
{
    app.settle();
    // Signed out, the answer is "not available" without a request to the PBX.
    EXPECT_FALSE(settledAvailability().value->available);
    EXPECT_TRUE(app.pbx.server().requestsTo("/api/v1/mobile/outbound-calling").isEmpty());

    app.signIn();
    refreshFuture(*app.container, outboundCallingProvider);
    EXPECT_TRUE(settledAvailability().value->available);

    // The faults strike at different depths: an HTTP error status, a connection closed without an
    // answer, JSON of the wrong shape, and an object without the expected key.
    const std::vector<std::pair<const char *, HttpResponse>> faults{
        {"500", HttpResponse::error(500, "BROKEN", "Broken.")},
        {"no answer", HttpResponse::ofMode(HttpResponse::Mode::close)},
        {"not an object", HttpResponse::json(QJsonArray{true})},
        {"no key", HttpResponse::json(QJsonObject{})},
    };
    for (const auto &[what, fault] : faults) {
        directory.outboundFault = fault;
        refreshFuture(*app.container, outboundCallingProvider);
        const AsyncValue<OutboundCalling> value = settledAvailability();
        EXPECT_FALSE(value.hasError()) << what;
        EXPECT_FALSE(value.value->available) << what;
    }
}

TEST_F(OutboundCallingTest, DialSendsTheDestinationAndReadsEachOutcome)
{
    app.signIn();
    directory.dialAnswers.insert("112", {{"outcome", "emergency"}, {"dialString", "112"}});
    directory.dialAnswers.insert("997", {{"outcome", "handset"}});
    directory.dialAnswers.insert("700", {{"outcome", "notAllowed"}});
    // The outcome pbx without a dial string, which must arrive as notAllowed through the whole
    // request path too.
    directory.dialAnswers.insert("701", {{"outcome", "pbx"}});

    // No answer is planted for this number, so the fake replies with its default, a "9" put before
    // the destination: "9+48601234567".
    EXPECT_EQ(dial("+48601234567"),
              (OutboundDial{OutboundDialOutcome::pbx, QString("9+48601234567")}));
    // Taken before the other dials, while this is the only dial request on record.
    const HttpRequest request =
        app.pbx.server().requestsTo("/api/v1/mobile/outbound-calling/dial").first();
    EXPECT_EQ(request.jsonKeys(), QStringList{"destination"});
    EXPECT_EQ(request.json().toObject().value("destination").toString(), "+48601234567");

    EXPECT_EQ(dial("112"), (OutboundDial{OutboundDialOutcome::emergency, QString("112")}));
    EXPECT_EQ(dial("997"), (OutboundDial{OutboundDialOutcome::handset, std::nullopt}));
    EXPECT_EQ(dial("700"), (OutboundDial{OutboundDialOutcome::notAllowed, std::nullopt}));
    EXPECT_EQ(dial("701"), (OutboundDial{OutboundDialOutcome::notAllowed, std::nullopt}));
}

TEST_F(OutboundCallingTest, DialFailuresReachTheCaller)
{
    app.settle();
    // Nobody is signed in yet, and the resolver reports that by throwing, not with a notAllowed
    // outcome.
    EXPECT_THROW(dial("601"), std::runtime_error);

    app.signIn();
    directory.dialFault = HttpResponse::error(403, "OUTBOUND_FORBIDDEN", "No.");
    try {
        dial("601");
        // FAIL returns from the test body, so a dial that wrongly succeeds ends the test here and
        // the later steps do not run.
        FAIL() << "no failure";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.statusCode(), 403);
        EXPECT_EQ(e.code(), "OUTBOUND_FORBIDDEN");
    }
    // This body has no outcome, so decoding it fails; the caller still sees an ApiException and
    // needs to handle only one type for server errors and unreadable answers.
    directory.dialFault = HttpResponse::json(QJsonObject{{"dialString", "9"}});
    try {
        dial("601");
        FAIL() << "no failure";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.code(), "API_RESPONSE_INVALID");
    }
    directory.dialFault.reset();
    app.pbx.down = true;
    try {
        dial("601");
        FAIL() << "no failure";
    } catch (const ApiException &e) {
        // With no HTTP answer at all there is no status to report, and 0 stands for that.
        EXPECT_EQ(e.statusCode(), 0);
    }
}
