/*
 * Checks how JSON replies become phone credentials and call-merge results, first by handing
 * literals straight to the parsers and then by running the two APIs against a fake PBX over pinned
 * TLS. The parser tests look for a FormatException with an exact message, while the API tests look
 * for an ApiException with a status and a code; a reply that fails to parse reaches an API caller
 * as API_RESPONSE_INVALID. The API tests set up the fake phone first, run the call to its end and
 * then read the recorded request from the PBX server.
 */
#include "features/phone/call_merge_api.h"
#include "features/phone/phone_session_api.h"
#include "platform/api/api_client.h"
#include "platform/api/pbx_tls.h"
#include "runtime/format_exception.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_phone.h"
#include "support/run_sync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

using IceServers = QList<QMap<QString, QString>>;

// A text that is not an object goes through array(), so "[1]" gives an array and a literal with a
// syntax error gives an empty array instead of stopping the test.
QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (document.isObject())
        return document.object();
    return document.array();
}

// A null pointer leaves "iceServers" out of the reply, while the text "null" puts the key in with
// a JSON null, so both forms can be tested.
QJsonObject session(const char *iceServers)
{
    QJsonObject object = json(R"({"url":"wss://pbx.local:8089/ws","addressOfRecord":"101",
        "username":"101-dev","password":"secret","expiresAt":"2026-05-01T10:00:00.000Z"})")
                             .toObject();
    // QJsonDocument takes only an object or an array at the top level, so a bare value such as
    // null is wrapped as {"v":null} and then taken out again.
    if (iceServers)
        object.insert(QStringLiteral("iceServers"),
                      QJsonDocument::fromJson(QByteArray("{\"v\":") + iceServers + "}")
                          .object()
                          .value(QStringLiteral("v")));
    return object;
}

// An expected entry holds one URL as plain text under "urls", although a reply may list several
// there.
QMap<QString, QString> ice(const QString &url, const QString &user, const QString &credential)
{
    return {{QStringLiteral("urls"), url},
            {QStringLiteral("username"), user},
            {QStringLiteral("credential"), credential}};
}

// Turns the outcome into a text that can be compared: the message of the FormatException, or a
// marker when nothing was thrown. An exception of another type passes through and fails the test.
template<typename F>
QString formatErrorOf(F read)
{
    try {
        read();
    } catch (const FormatException &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(PhoneCredentials, ReadsTheAccount)
{
    const PhoneCredentials credentials = PhoneCredentials::fromJson(session(nullptr));
    EXPECT_EQ(credentials.url, QStringLiteral("wss://pbx.local:8089/ws"));
    EXPECT_EQ(credentials.addressOfRecord, QStringLiteral("101"));
    EXPECT_EQ(credentials.username, QStringLiteral("101-dev"));
    EXPECT_EQ(credentials.password, QStringLiteral("secret"));
    EXPECT_EQ(credentials.expiresAt, QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC));
    EXPECT_TRUE(credentials.iceServers.isEmpty());
}

TEST(PhoneCredentials, IceServersOneEntryPerUrlBadElementsSkipped)
{
    // In the last row five elements are dropped whole: no credential, "urls" as a bare text, a
    // null username, a numeric credential and a non-object. The sixth loses just its 5 and null,
    // so "turn:d" alone remains.
    const struct
    {
        const char *iceServers;
        IceServers expected;
    } cases[] = {
        {"null", {}},
        {"[]", {}},
        {R"([{"urls":["turn:a:3478","turns:a:5349"],"username":"u","credential":"c"}])",
         {ice("turn:a:3478", "u", "c"), ice("turns:a:5349", "u", "c")}},
        {R"([{"urls":["stun:s"],"username":"u"},
             {"urls":"turn:single","username":"u","credential":"c"},
             {"urls":["turn:b"],"username":null,"credential":"c"},
             {"urls":["turn:c"],"username":"u","credential":7},
             "turn:not-an-object",
             {"urls":[5,"turn:d",null],"username":"v","credential":"w"}])",
         {ice("turn:d", "v", "w")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.iceServers);
        EXPECT_EQ(PhoneCredentials::fromJson(session(c.iceServers)).iceServers, c.expected);
    }
}

// A bad element inside the ICE list is skipped, but a list that is not a list fails the whole
// reply, as does a missing or mistyped account field.
TEST(PhoneCredentials, MalformedRepliesFail)
{
    // Both helpers start from a fresh valid reply, so a row has exactly one defect and its message
    // can come from nothing else.
    const auto without = [](const char *key) {
        QJsonObject object = session(nullptr);
        object.remove(QString::fromLatin1(key));
        return object;
    };
    const auto with = [](const char *key, const QJsonValue &value) {
        QJsonObject object = session(nullptr);
        object.insert(QString::fromLatin1(key), value);
        return object;
    };
    const struct
    {
        QJsonValue reply;
        QString error;
    } cases[] = {
        {json("[1]"), QStringLiteral("Expected a JSON object.")},
        {QJsonValue(QStringLiteral("text")), QStringLiteral("Expected a JSON object.")},
        {with("iceServers", QStringLiteral("x")),
         QStringLiteral("Expected \"iceServers\" to be a list.")},
        {without("password"), QStringLiteral("Expected \"password\" to be a text.")},
        {with("url", 5), QStringLiteral("Expected \"url\" to be a text.")},
        {with("username", QJsonValue::Null), QStringLiteral("Expected \"username\" to be a text.")},
        {with("expiresAt", QStringLiteral("tomorrow")),
         QStringLiteral("Invalid date format: tomorrow")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        EXPECT_EQ(formatErrorOf([&] { PhoneCredentials::fromJson(c.reply); }), c.error);
    }
}

// A missing key and a null both mean that there is no code. Otherwise the value must be a text of
// exactly six ASCII digits: the number 123456 fails for its type, "123456" plus a line break for
// its length, and six Arabic-Indic digits although Unicode counts them as digits.
TEST(CallMergeResult, RoomCodeIsSixDigitsOrNone)
{
    const struct
    {
        const char *reply;
        std::optional<QString> code; // none: no code
        QString error;               // set: the reply fails
    } cases[] = {
        {R"({"adHocCode":"012345"})", QStringLiteral("012345"), {}},
        {R"({"adHocCode":null})", std::nullopt, {}},
        {R"({})", std::nullopt, {}},
        {R"({"adHocCode":"12345"})", {}, QStringLiteral("Expected a six digit room code.")},
        {R"({"adHocCode":123456})", {}, QStringLiteral("Expected a six digit room code.")},
        {R"({"adHocCode":"1234567"})", {}, QStringLiteral("Expected a six digit room code.")},
        {R"({"adHocCode":"123456\n"})", {}, QStringLiteral("Expected a six digit room code.")},
        {"{\"adHocCode\":\"\\u0661\\u0662\\u0663\\u0664\\u0665\\u0666\"}",
         {},
         QStringLiteral("Expected a six digit room code.")},
        {R"([])", {}, QStringLiteral("Expected a JSON object.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        // An empty error selects the success check; in the failing rows the code column is not
        // looked at.
        if (c.error.isEmpty())
            EXPECT_EQ(parseCallMergeResult(json(c.reply)).adHocCode, c.code);
        else
            EXPECT_EQ(formatErrorOf([&] { parseCallMergeResult(json(c.reply)); }), c.error);
    }
}

class PhoneApisTest : public ::testing::Test
{
protected:
    PhoneApisTest() { pbx.sessions.insert(QStringLiteral("token-9"), QStringLiteral("dev-9")); }

    // The token is a parameter so that a test can sign in with one the PBX does not know.
    std::shared_ptr<ApiClient> client(QString token = QStringLiteral("token-9"))
    {
        TokenSource source = [token]() -> QCoro::Task<std::optional<QString>> { co_return token; };
        return std::make_shared<ApiClient>(
            pbx.apiUrl(), pinnedHttpAdapter(TestPki::instance().caA.pem()), source);
    }

    // Runs the task to its end and hands back the ApiException it threw. A task that succeeds
    // yields status -1, which matches no expected status.
    template<typename T>
    ApiException failureOf(QCoro::Task<T> task)
    {
        try {
            runSync(std::move(task));
        } catch (const ApiException &e) {
            return e;
        }
        return ApiException(-1, QStringLiteral("<no error>"), {});
    }

    // The PBX must be declared before the phone, which is constructed from it and destroyed first.
    FakePbx pbx;
    FakePbxPhone phone{pbx};
};

TEST_F(PhoneApisTest, PhoneSessionOverPinnedTls)
{
    phone.iceServers = json(R"([{"urls":["turn:t1","turn:t2"],"username":"u","credential":"c"}])");
    // Taken before the request, so the expiry can be checked without knowing the server's exact
    // clock reading. With a lifetime of 300 s the expiry would have to lie more than 240 s after
    // this moment.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const PhoneCredentials credentials = runSync(PhoneSessionApi(client()).create());

    EXPECT_EQ(credentials.url, pbx.webRtcUrl);
    EXPECT_EQ(credentials.username, phone.username);
    EXPECT_EQ(credentials.password, phone.password);
    EXPECT_GT(credentials.expiresAt, before.addSecs(phone.expiresInSeconds - 60));
    EXPECT_EQ(credentials.iceServers,
              (IceServers{ice("turn:t1", "u", "c"), ice("turn:t2", "u", "c")}));

    const HttpRequest request =
        pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/phone-session")).last();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("authorization"), "Bearer token-9");
    EXPECT_EQ(request.body, "{}");
}

TEST_F(PhoneApisTest, PhoneSessionFailuresAreApiExceptions)
{
    // Without a prepared answer the fake decides by the token, and "stale" is not among its
    // sessions, hence 401. A closed connection has no HTTP status and reports 0, while an
    // incomplete body keeps its 200 and differs only by the code.
    const struct
    {
        std::optional<HttpResponse> answer;
        QString token;
        int status;
        QString code;
    } cases[] = {
        {std::nullopt, QStringLiteral("stale"), 401, QStringLiteral("MOBILE_SESSION_INVALID")},
        {HttpResponse::error(403, QStringLiteral("PHONE_NO_NUMBER"), QStringLiteral("No number.")),
         QStringLiteral("token-9"), 403, QStringLiteral("PHONE_NO_NUMBER")},
        {HttpResponse::error(503, QStringLiteral("PHONE_UNAVAILABLE"), QStringLiteral("Busy.")),
         QStringLiteral("token-9"), 503, QStringLiteral("PHONE_UNAVAILABLE")},
        {HttpResponse::ofMode(HttpResponse::Mode::close), QStringLiteral("token-9"), 0,
         QStringLiteral("API_UNAVAILABLE")},
        {HttpResponse::json(200, R"({"url":"wss://x"})"), QStringLiteral("token-9"), 200,
         QStringLiteral("API_RESPONSE_INVALID")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        // Set in every round, since an answer left from the row before would hide the one under
        // test.
        phone.sessionAnswer = c.answer;
        const ApiException error = failureOf(PhoneSessionApi(client(c.token)).create());
        EXPECT_EQ(error.statusCode(), c.status);
        EXPECT_EQ(error.code(), c.code);
    }
    EXPECT_EQ(phone.sessionsIssued, 0);
}

TEST_F(PhoneApisTest, MergeSendsBothWireCallIds)
{
    const CallMergeApi api(client());
    EXPECT_EQ(runSync(api.merge(QStringLiteral("held@pbx"), QStringLiteral("added@pbx"))).adHocCode,
              QStringLiteral("123456"));
    const HttpRequest request =
        pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/calls/merge")).last();
    EXPECT_EQ(request.jsonKeys(), (QStringList{"heldCallId", "addedCallId"}));
    EXPECT_EQ(request.json().toObject().value(QStringLiteral("addedCallId")),
              QStringLiteral("added@pbx"));

    // A merge without a room code is a valid result, but a five digit code fails the parser's six
    // digit rule and comes back as an invalid response.
    phone.mergeCode = QJsonValue::Null;
    EXPECT_EQ(runSync(api.merge(QStringLiteral("a"), QStringLiteral("b"))).adHocCode, std::nullopt);

    phone.mergeCode = QStringLiteral("12345");
    EXPECT_EQ(failureOf(api.merge(QStringLiteral("a"), QStringLiteral("b"))).code(),
              QStringLiteral("API_RESPONSE_INVALID"));

    // The prepared answer takes precedence over mergeCode, which still holds "12345" here: the
    // caller sees the 409 and not an invalid response.
    phone.mergeAnswer =
        HttpResponse::error(409, QStringLiteral("CALL_MERGE_FAILED"), QStringLiteral("No."));
    const ApiException refused = failureOf(api.merge(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(refused.statusCode(), 409);
    EXPECT_EQ(refused.code(), QStringLiteral("CALL_MERGE_FAILED"));
}
