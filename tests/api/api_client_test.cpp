/*
 * Drives an ApiClient against a TLS server inside the test process and checks both sides: what the
 * server received and what the caller got back. The fixture owns the server, the callback counters
 * and the token, and its client() builds clients that refer back to them, so a client has to go
 * before its fixture. A request passes from the token source over a pinned TLS connection to a
 * route handler, and its answer returns through a parse function or as an ApiException. Tests run
 * a task to its end with runSync, or with failureOf when an error is expected. The last tests
 * destroy the client, the transfers or the whole application while requests still wait, and expect
 * the coroutines to end as canceled.
 */
#include "platform/api/api_client.h"
#include "platform/api/pbx_tls.h"
#include "platform/api/stream_reply.h"
#include "runtime/async/unawaited.h"

#include "support/fake_pbx/fake_http_server.h"
#include "support/run_sync.h"
#include "support/tls/test_pki.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Hands the decoded body back untouched, so a test sees exactly what the client passes to a parse
// function.
QJsonValue identityParse(const QJsonValue &value)
{
    return value;
}

// A parse function that can refuse valid JSON. Its FormatException must reach the caller as
// API_RESPONSE_INVALID with the status of the answer, whereas other exception types pass through
// as they are.
QString requireString(const QJsonValue &value)
{
    if (!value.isObject() || !value.toObject().value(QStringLiteral("name")).isString())
        throw FormatException(QStringLiteral("Expected a JSON object."));
    return value.toObject().value(QStringLiteral("name")).toString();
}

// Runs the task to its end and returns a copy of the ApiException it threw. Other exception types
// are not caught here and leave through the calling test.
template<typename T>
ApiException failureOf(QCoro::Task<T> task)
{
    try {
        runSync(std::move(task));
    } catch (const ApiException &e) {
        return e;
    }
    // A non-fatal failure, since a fatal one can't be used in a function that returns a value. The
    // test goes on with the exception made below, whose status -1 and empty code match none of the
    // expected results.
    ADD_FAILURE() << "the call succeeded";
    return ApiException(-1, QString(), QString());
}

// Awaits a request of any kind for its outcome alone.
template<typename T>
QCoro::Task<void> outcomeOf(QCoro::Task<T> request)
{
    // Dropping the value turns tasks of different result types into one type, Task<void>, so that
    // a single table can hold them. The request is a by-value parameter and so lives in this
    // coroutine's frame while it is awaited.
    co_await std::move(request);
}

// How a waiting coroutine came to its end.
struct Waiting
{
    // Set once the first chunk has arrived; only awaitNextEvent uses it.
    bool streaming = false;
    // Set after the last wait, whether that wait gave a value or an ApiException; canceled tells
    // the two apart.
    bool ended = false;
    bool canceled = false;
};

// What the app's coroutines do: each holds its client until the answer comes.
QCoro::Task<void> awaitAnswer(std::shared_ptr<ApiClient> client, std::shared_ptr<Waiting> waiting)
{
    // The client is a by-value parameter, so the coroutine frame shares ownership of it until the
    // frame is destroyed. A test can therefore drop its own pointer and the request still has its
    // client.
    auto request = client->get(QStringLiteral("/v1/quiet"), identityParse);
    try {
        co_await std::move(request);
    } catch (const ApiException &e) {
        // Stays false for an ApiException that is not a cancel, such as a timeout, so a test can
        // tell why the wait ended.
        waiting->canceled = e.isCanceled();
    }
    waiting->ended = true;
}

// Takes one chunk from an event stream and then waits for a second. Only the second wait is
// guarded: a failure while opening or in the first read leaves through the task, with ended still
// false.
QCoro::Task<void> awaitNextEvent(std::shared_ptr<ApiClient> client,
                                 std::shared_ptr<Waiting> waiting)
{
    auto opening = client->openStream(QStringLiteral("/v1/events"));
    ApiByteStream stream = co_await std::move(opening);
    auto first = stream.next();
    co_await std::move(first);
    // Nothing suspends between this line and the second wait, so whoever sees the flag from the
    // event loop knows that the coroutine is already waiting inside the open stream.
    waiting->streaming = true;
    auto second = stream.next();
    try {
        co_await std::move(second);
    } catch (const ApiException &e) {
        waiting->canceled = e.isCanceled();
    }
    waiting->ended = true;
}

// Counts how often a client reports to its owner. The callbacks keep a pointer to this object, so
// it must outlive the clients and stay at its address; assigning to it resets the counts without
// breaking them.
struct Counters
{
    int unauthorized = 0;
    int certificateRejected = 0;
    ApiClientCallbacks callbacks()
    {
        // The order matters: the first callback counts 401 answers, the second counts refused
        // certificates.
        return {[this] { ++unauthorized; }, [this] { ++certificateRejected; }};
    }
};

} // namespace

// Gives each test a fresh server, zeroed counters and a token. Clients made here hold callbacks
// and a token source that point into the fixture.
class ApiClientTest : public ::testing::Test
{
protected:
    FakeHttpServer server;
    Counters counters;
    // An empty optional stands for a signed-out client: its requests carry no Authorization
    // header.
    std::optional<QString> token = QStringLiteral("secret-token");
    int tokenReads = 0;

    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
    // that doesn't listen.
    void SetUp() override { ASSERT_TRUE(server.listen(TestPki::instance().leafA)); }

    // Builds a new client on each call, pinned to the CA that issued the server's certificate.
    // Tests that need short limits pass their own timeouts.
    std::unique_ptr<ApiClient> client(ApiTimeouts timeouts = {})
    {
        // The token is read when the client asks for it and not when the client is built, so a
        // test can change it between two requests of the same client.
        TokenSource source = [this]() -> QCoro::Task<std::optional<QString>> {
            ++tokenReads;
            co_return token;
        };
        // The base address ends in /api, which is why a call to /v1/runtime is routed on the
        // server as /api/v1/runtime.
        return std::make_unique<ApiClient>(server.origin() + QStringLiteral("/api"),
                                           pinnedHttpAdapter(TestPki::instance().caA.pem()), source,
                                           counters.callbacks(), timeouts);
    }
};

TEST_F(ApiClientTest, PinnedClientTrustsOnlyThePbxCa)
{
    server.route("GET", "/api/v1/runtime", [](const HttpRequest &) {
        return HttpResponse::json(
            QJsonObject{{QStringLiteral("webRtcUrl"), QStringLiteral("wss://x")}});
    });
    // The temporary client lives until the end of the full expression, thus until runSync has
    // returned the answer.
    const QJsonValue body = runSync(client()->get(QStringLiteral("/v1/runtime"), identityParse));
    EXPECT_EQ(body.toObject().value(QStringLiteral("webRtcUrl")).toString(),
              QStringLiteral("wss://x"));

    // A server of another CA is refused, and the owner hears of it.
    FakeHttpServer other;
    ASSERT_TRUE(other.listen(TestPki::instance().leafB));
    ApiClient pinned(other.origin() + QStringLiteral("/api"),
                     pinnedHttpAdapter(TestPki::instance().caA.pem()), noToken(),
                     counters.callbacks());
    const ApiException rejected =
        failureOf(pinned.get(QStringLiteral("/v1/runtime"), identityParse));
    EXPECT_EQ(rejected.code(), QStringLiteral("API_CERTIFICATE_REJECTED"));
    // Status 0 means that no HTTP answer exists: the connection failed before one could arrive.
    EXPECT_EQ(rejected.statusCode(), 0);
    EXPECT_TRUE(rejected.isCertificateRejected());
    EXPECT_EQ(counters.certificateRejected, 1);
    // The refusal comes during the handshake, so neither the request nor a token in its headers
    // reaches the wrong server.
    EXPECT_TRUE(other.requests().isEmpty());

    // The system trust does not know the test CA either.
    ApiClient system(server.origin() + QStringLiteral("/api"), nullptr, noToken(),
                     counters.callbacks());
    // Without an adapter the client falls back on the system's CA list. The counter is shared with
    // the client above and therefore goes from 1 to 2.
    EXPECT_EQ(failureOf(system.get(QStringLiteral("/v1/runtime"), identityParse)).code(),
              QStringLiteral("API_CERTIFICATE_REJECTED"));
    EXPECT_EQ(counters.certificateRejected, 2);
}

TEST_F(ApiClientTest, PinnedClientKeepsValidityAndHostNameChecks)
{
    FakeHttpServer expired;
    ASSERT_TRUE(expired.listen(TestPki::instance().expiredA));
    // Pinning replaces the trusted CA but must not switch off the other checks: this certificate
    // comes from the pinned CA and fails on its dates alone. No callbacks are passed here, so the
    // refusal has to arrive as an exception with no owner to tell.
    ApiClient toExpired(expired.origin() + QStringLiteral("/api"),
                        pinnedHttpAdapter(TestPki::instance().caA.pem()), noToken());
    EXPECT_EQ(failureOf(toExpired.get(QStringLiteral("/v1/runtime"), identityParse)).code(),
              QStringLiteral("API_CERTIFICATE_REJECTED"));

    FakeHttpServer misnamed;
    // Again the pinned CA and valid dates; only the host name in the certificate differs from the
    // address called.
    ASSERT_TRUE(misnamed.listen(TestPki::instance().otherNameA));
    ApiClient toMisnamed(misnamed.origin() + QStringLiteral("/api"),
                         pinnedHttpAdapter(TestPki::instance().caA.pem()), noToken());
    EXPECT_EQ(failureOf(toMisnamed.get(QStringLiteral("/v1/runtime"), identityParse)).code(),
              QStringLiteral("API_CERTIFICATE_REJECTED"));
    EXPECT_TRUE(misnamed.requests().isEmpty());

    // The same CA with a matching name is fine, by DNS name as well as by address.
    server.route("GET", "/api/v1/runtime",
                 [](const HttpRequest &) { return HttpResponse::json(QJsonObject{}); });
    ApiClient byName(server.origin(QStringLiteral("localhost")) + QStringLiteral("/api"),
                     pinnedHttpAdapter(TestPki::instance().caA.pem()), noToken());
    EXPECT_NO_THROW(runSync(byName.get(QStringLiteral("/v1/runtime"), identityParse)));
}

TEST_F(ApiClientTest, HookAddsTheTokenReadBeforeEachRequest)
{
    server.route("POST", "/api/v1/mobile/login",
                 [](const HttpRequest &) { return HttpResponse::json(200, "{}"); });
    auto api = client();
    OrderedJsonObject body;
    // The keys are deliberately not in alphabetical order. A QJsonObject would sort them, so the
    // check of jsonKeys() below holds only if the body keeps its order of insertion.
    body.insert(QStringLiteral("number"), QStringLiteral("101"))
        .insert(QStringLiteral("password"), QStringLiteral("pw"))
        .insert(QStringLiteral("deviceName"), QStringLiteral("Desk"));
    runSync(api->post(QStringLiteral("/v1/mobile/login"), identityParse, body));
    // The same client goes on without a token: the second request must leave the header out rather
    // than repeat the earlier value or send an empty one.
    token.reset();
    runSync(api->post(QStringLiteral("/v1/mobile/login"), identityParse));

    // Fatal, because the lines below index into the list.
    ASSERT_EQ(server.requests().size(), 2);
    const HttpRequest first = server.requests().at(0);
    EXPECT_EQ(first.header("authorization"), QByteArray("Bearer secret-token"));
    EXPECT_EQ(first.header("accept"), QByteArray("application/json"));
    EXPECT_EQ(first.header("content-type"), QByteArray("application/json"));
    EXPECT_EQ(first.jsonKeys(), (QStringList{"number", "password", "deviceName"}));
    EXPECT_FALSE(server.requests().at(1).headers.contains("authorization"));
    // One read per request, counting the one that found no token; a cached token would leave this
    // at 1.
    EXPECT_EQ(tokenReads, 2);
}

TEST_F(ApiClientTest, QueryAndVerbs)
{
    // Echoes the method and the query as received, so the assertions below check what went over
    // the wire and not what the client meant to send.
    server.setFallback([](const HttpRequest &request) {
        return HttpResponse::json(
            QJsonObject{{QStringLiteral("method"), QString::fromLatin1(request.method)},
                        {QStringLiteral("query"), request.query}});
    });
    auto api = client();
    auto echoed = runSync(api->get(QStringLiteral("/v1/x"), identityParse,
                                   {{QStringLiteral("q"), QStringLiteral("a b&c")}}))
                      .toObject();
    // A space becomes %20 and not a plus sign, and the ampersand inside the value becomes %26;
    // left bare it would start a new parameter.
    EXPECT_EQ(echoed.value(QStringLiteral("query")).toString(), QStringLiteral("q=a%20b%26c"));
    // Parameters keep their order, and a list repeats its key once per element.
    QueryMap ordered{{QStringLiteral("page"), QStringLiteral("2")}};
    ordered.insert(QStringLiteral("counterpart"), QStringList{"+48 1", "204"});
    ordered.insert(QStringLiteral("from"), QStringLiteral("x"));
    // Inserting a key again replaces its value but keeps its place: page stays first and changes
    // from 2 to 3.
    ordered.insert(QStringLiteral("page"), QStringLiteral("3"));
    echoed = runSync(api->get(QStringLiteral("/v1/x"), identityParse, ordered)).toObject();
    // The plus sign of +48 1 must become %2B, because many servers read a bare plus in a query as
    // a space. The two list elements follow each other under the same key.
    EXPECT_EQ(echoed.value(QStringLiteral("query")).toString(),
              QStringLiteral("page=3&counterpart=%2B48%201&counterpart=204&from=x"));
    EXPECT_EQ(runSync(api->put(QStringLiteral("/v1/x"), identityParse))
                  .toObject()
                  .value(QStringLiteral("method")),
              QStringLiteral("PUT"));
    EXPECT_EQ(runSync(api->patch(QStringLiteral("/v1/x"), identityParse))
                  .toObject()
                  .value(QStringLiteral("method")),
              QStringLiteral("PATCH"));
    EXPECT_EQ(runSync(api->del(QStringLiteral("/v1/x"), identityParse))
                  .toObject()
                  .value(QStringLiteral("method")),
              QStringLiteral("DELETE"));
}

TEST_F(ApiClientTest, AnswersMapToTheirErrors)
{
    struct Case
    {
        // More than a label for failure messages: the loop below compares it to find the html row.
        const char *name;
        HttpResponse response;
        int status;
        const char *code;
        // How often the unauthorized callback must run for this one answer.
        int unauthorized;
    };
    // The first two rows show that the status alone triggers the unauthorized callback: a 401 with
    // an unusable body counts just like one with a proper error. An error body needs a string code
    // and a non-empty message, otherwise the code is API_RESPONSE_INVALID under the original
    // status. The 200 and the empty code in the html row are replaced in the loop.
    const Case cases[] = {
        {"401 without body", HttpResponse::json(401, ""), 401, "API_RESPONSE_INVALID", 1},
        {"401 with error", HttpResponse::error(401, "MOBILE_SESSION_ENDED", "Gone."), 401,
         "MOBILE_SESSION_ENDED", 1},
        {"empty message", HttpResponse::json(400, R"({"code":"X","message":""})"), 400,
         "API_RESPONSE_INVALID", 0},
        {"code not a string", HttpResponse::json(400, R"({"code":1,"message":"m"})"), 400,
         "API_RESPONSE_INVALID", 0},
        {"array body", HttpResponse::json(500, "[]"), 500, "API_RESPONSE_INVALID", 0},
        {"html body", HttpResponse::bytes("<html>", "text/html").withHeader("x", "y"), 200, "", 0},
        {"429", HttpResponse::error(429, "RATE_LIMITED", "Slow down."), 429, "RATE_LIMITED", 0},
    };
    for (const Case &c : cases) {
        // The table is const, so the status of the html row is changed on a copy; the handler
        // below then captures its own copy of that.
        HttpResponse response = c.response;
        if (std::string(c.name) == "html body")
            response.status = 502;
        server.route("GET", "/api/v1/case", [response](const HttpRequest &) { return response; });
        // Each row starts from zero, so its expected count doesn't depend on the rows before it.
        counters = {};
        const ApiException e = failureOf(client()->get(QStringLiteral("/v1/case"), identityParse));
        EXPECT_EQ(e.statusCode(), std::string(c.name) == "html body" ? 502 : c.status) << c.name;
        // An empty code in the table stands for API_RESPONSE_INVALID.
        EXPECT_EQ(e.code(), QString::fromLatin1(*c.code ? c.code : "API_RESPONSE_INVALID"))
            << c.name;
        EXPECT_EQ(counters.unauthorized, c.unauthorized) << c.name;
        EXPECT_EQ(counters.certificateRejected, 0) << c.name;
    }
}

TEST_F(ApiClientTest, ErrorWithDetailsKeepsThemUnchanged)
{
    server.route("POST", "/api/v1/mobile/pair", [](const HttpRequest &) {
        return HttpResponse::json(
            409,
            R"({"code":"MOBILE_PAIRING_CODE_USED","message":"Used.","details":{"usedAt":"2026-01-01","n":[1,2]}})");
    });
    const ApiException e =
        failureOf(client()->post(QStringLiteral("/v1/mobile/pair"), identityParse));
    EXPECT_EQ(e.statusCode(), 409);
    EXPECT_EQ(e.code(), QStringLiteral("MOBILE_PAIRING_CODE_USED"));
    EXPECT_EQ(e.message(), QStringLiteral("Used."));
    // The details must survive as structured JSON, with the nested array and its numbers intact,
    // so that callers can read fields from them.
    EXPECT_EQ(e.details(),
              QJsonValue(QJsonObject{{QStringLiteral("usedAt"), QStringLiteral("2026-01-01")},
                                     {QStringLiteral("n"), QJsonArray{1, 2}}}));
    // The text form joins status, code and message in this order.
    EXPECT_EQ(e.toString(), QStringLiteral("ApiException(409, MOBILE_PAIRING_CODE_USED): Used."));
}

TEST_F(ApiClientTest, SuccessBodiesAndParseFailures)
{
    server.route("GET", "/api/v1/scalar",
                 [](const HttpRequest &) { return HttpResponse::json(200, "42"); });
    server.route("GET", "/api/v1/empty",
                 [](const HttpRequest &) { return HttpResponse::json(200, ""); });
    server.route("GET", "/api/v1/broken",
                 [](const HttpRequest &) { return HttpResponse::json(200, "{\"a\":"); });
    server.route("GET", "/api/v1/wrong",
                 [](const HttpRequest &) { return HttpResponse::json(200, "[1]"); });
    auto api = client();
    EXPECT_EQ(runSync(api->get(QStringLiteral("/v1/scalar"), identityParse)), QJsonValue(42));
    // An empty body with status 200 is no error: the parse function receives JSON null.
    EXPECT_TRUE(runSync(api->get(QStringLiteral("/v1/empty"), identityParse)).isNull());

    const ApiException broken = failureOf(api->get(QStringLiteral("/v1/broken"), identityParse));
    EXPECT_EQ(broken.code(), QStringLiteral("API_RESPONSE_INVALID"));
    // Compare with the next case: a 200 body that isn't JSON at all reports status 0, while valid
    // JSON that the parse function refuses keeps its 200.
    EXPECT_EQ(broken.statusCode(), 0);

    const ApiException wrong = failureOf(api->get(QStringLiteral("/v1/wrong"), requireString));
    EXPECT_EQ(wrong.code(), QStringLiteral("API_RESPONSE_INVALID"));
    EXPECT_EQ(wrong.statusCode(), 200);
    // Neither callback runs for an unusable body; they are kept for 401 answers and refused
    // certificates.
    EXPECT_EQ(counters.unauthorized + counters.certificateRejected, 0);

    // Other errors of the parse function pass through unchanged.
    EXPECT_THROW(
        runSync(api->get(QStringLiteral("/v1/scalar"),
                         [](const QJsonValue &) -> int { throw std::invalid_argument("no"); })),
        std::invalid_argument);
}

TEST_F(ApiClientTest, TransportFailures)
{
    // Nothing listens on a port that was just released.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // Read before close(), since a QTcpServer that no longer listens reports port 0.
    const quint16 closedPort = probe.serverPort();
    probe.close();
    ApiClient refused(QStringLiteral("https://127.0.0.1:%1/api").arg(closedPort), nullptr,
                      noToken());
    const ApiException e = failureOf(refused.get(QStringLiteral("/v1/runtime"), identityParse));
    EXPECT_EQ(e.code(), QStringLiteral("API_UNAVAILABLE"));
    EXPECT_EQ(e.statusCode(), 0);

    // A receive timeout is unavailability, never a cancel.
    server.route("GET", "/api/v1/slow", [](const HttpRequest &) {
        return HttpResponse::ofMode(HttpResponse::Mode::silent);
    });
    ApiTimeouts shortTimeouts;
    // Only the receive limit is shortened; the connection itself keeps the default limit.
    shortTimeouts.receive = 300ms;
    const ApiException timedOut =
        failureOf(client(shortTimeouts)->get(QStringLiteral("/v1/slow"), identityParse));
    EXPECT_EQ(timedOut.code(), QStringLiteral("API_UNAVAILABLE"));
    EXPECT_FALSE(timedOut.isCanceled());

    // A server that takes the connection but never finishes the TLS handshake: the connect limit
    // ends the wait long before the receive limit would.
    QTcpServer mute;
    // The server accepts TCP connections but has no code that answers the TLS hello, so the client
    // hangs between connecting and sending its request.
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    ApiTimeouts connectOnly;
    connectOnly.connect = 300ms;
    // Kept far above the connect limit, so the elapsed time shows which of the two ended the wait.
    connectOnly.receive = 60s;
    ApiClient stalled(QStringLiteral("https://127.0.0.1:%1/api").arg(mute.serverPort()), nullptr,
                      noToken(), {}, connectOnly);
    QElapsedTimer clock;
    clock.start();
    const ApiException handshake =
        failureOf(stalled.get(QStringLiteral("/v1/runtime"), identityParse));
    EXPECT_EQ(handshake.code(), QStringLiteral("API_UNAVAILABLE"));
    // The bound of 10 s leaves a slow machine ample room above the 300 ms connect limit and is
    // still far below the 60 s receive limit.
    EXPECT_LT(clock.elapsed(), 10000);

    // A connection closed without an answer.
    server.route("GET", "/api/v1/cut", [](const HttpRequest &) {
        return HttpResponse::ofMode(HttpResponse::Mode::close);
    });
    EXPECT_EQ(failureOf(client()->get(QStringLiteral("/v1/cut"), identityParse)).code(),
              QStringLiteral("API_UNAVAILABLE"));
}

TEST_F(ApiClientTest, PutBytesSendsOneChunkWithProgressAndCancels)
{
    // The asterisk stands for the file id, here f1. The body is no JSON on purpose: an upload
    // succeeds by its status, and its answer isn't parsed.
    server.route("PUT", "/api/v1/files/*/chunks/0",
                 [](const HttpRequest &) { return HttpResponse::json(200, "not json"); });
    auto api = client();
    const QByteArray data(100000, 'z');
    qint64 lastSent = 0, lastTotal = 0;
    // The progress function writes to locals by reference, which is sound because runSync returns
    // only after the upload has ended.
    runSync(api->putBytes(QStringLiteral("/v1/files/f1/chunks/0"), data,
                          QStringLiteral("image/jpeg"), [&](qint64 sent, qint64 total) {
                              lastSent = sent;
                              lastTotal = total;
                          }));
    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequest put = server.requests().first();
    EXPECT_EQ(put.body, data);
    EXPECT_EQ(put.header("content-type"), QByteArray("image/jpeg"));
    EXPECT_EQ(put.header("content-length"), QByteArray("100000"));
    // The last report must cover the whole chunk, so a progress bar driven by it reaches its end.
    EXPECT_EQ(lastSent, 100000);
    EXPECT_EQ(lastTotal, 100000);

    // A cancel while the server is silent ends the request as the caller's own cancel.
    server.route("PUT", "/api/v1/files/*/chunks/1", [](const HttpRequest &) {
        return HttpResponse::ofMode(HttpResponse::Mode::silent);
    });
    CancelToken cancel;
    // The timer fires from the event loop that turns while the upload is awaited, so the cancel
    // hits a request already under way.
    QTimer::singleShot(100, [&] { cancel.cancel(); });
    const ApiException canceled =
        failureOf(api->putBytes(QStringLiteral("/v1/files/f1/chunks/1"), data,
                                QStringLiteral("application/octet-stream"), {}, cancel));
    // A cancel by the caller must stay distinct from a failure: the receive timeout in the test
    // above ends with API_UNAVAILABLE and isCanceled() false.
    EXPECT_TRUE(canceled.isCanceled());
    EXPECT_EQ(canceled.statusCode(), 0);
    EXPECT_EQ(canceled.message(), QStringLiteral("The request was canceled."));
}

TEST_F(ApiClientTest, GetBytesAndItsFailures)
{
    server.route("GET", "/api/v1/audio", [](const HttpRequest &) {
        // The length is given because the data starts with a zero byte; without it QByteArray
        // would stop there and be empty.
        return HttpResponse::bytes(QByteArray("\x00\xff\x10", 3), "audio/mpeg");
    });
    server.route("GET", "/api/v1/nothing",
                 [](const HttpRequest &) { return HttpResponse::bytes({}, "audio/mpeg"); });
    server.route("GET", "/api/v1/gone", [](const HttpRequest &) {
        return HttpResponse::error(404, "VOICEMAIL_NOT_FOUND", "No such message.");
    });
    server.route("GET", "/api/v1/garbled", [](const HttpRequest &) {
        // The bytes ff and fe can't occur in UTF-8, so the body claims to be JSON but can't be
        // decoded. The caller must get API_RESPONSE_INVALID with status 500.
        HttpResponse response =
            HttpResponse::bytes(QByteArray("{\"code\":\"\xff\xfe\"}"), "application/json");
        response.status = 500;
        return response;
    });
    server.route("GET", "/api/v1/text", [](const HttpRequest &) {
        HttpResponse response = HttpResponse::bytes("Bad gateway", "text/plain");
        response.status = 502;
        return response;
    });
    auto api = client();
    EXPECT_EQ(runSync(api->getBytes(QStringLiteral("/v1/audio"))), QByteArray("\x00\xff\x10", 3));
    // An empty body under a success status is a valid result of zero bytes and not an error.
    EXPECT_TRUE(runSync(api->getBytes(QStringLiteral("/v1/nothing"))).isEmpty());

    // The caller asked for raw bytes, yet a failed answer is still read as a JSON error, so the
    // server's own code comes through.
    const ApiException gone = failureOf(api->getBytes(QStringLiteral("/v1/gone")));
    EXPECT_EQ(gone.code(), QStringLiteral("VOICEMAIL_NOT_FOUND"));
    EXPECT_EQ(gone.statusCode(), 404);
    const ApiException garbled = failureOf(api->getBytes(QStringLiteral("/v1/garbled")));
    EXPECT_EQ(garbled.code(), QStringLiteral("API_RESPONSE_INVALID"));
    EXPECT_EQ(garbled.statusCode(), 500);
    const ApiException text = failureOf(api->getBytes(QStringLiteral("/v1/text")));
    EXPECT_EQ(text.code(), QStringLiteral("API_RESPONSE_INVALID"));
    EXPECT_EQ(text.statusCode(), 502);
}

TEST_F(ApiClientTest, GetIfChanged)
{
    int parses = 0;
    // Returns the element count, 3 for the body below, and counts its own runs to show when the
    // client skips parsing.
    const auto parse = [&](const QJsonValue &value) {
        ++parses;
        return value.toArray().size();
    };
    // The handler captures both variables by reference, so assigning to them later changes the
    // next answer without a new route.
    int answer = 200;
    bool withEtag = true;
    server.route("GET", "/api/v1/mobile/presence", [&](const HttpRequest &request) {
        // Sends the tag back with an empty body, as a server does when nothing has changed.
        if (answer == 304) {
            HttpResponse response;
            response.status = 304;
            return response.withHeader("etag", request.header("if-none-match"));
        }
        HttpResponse response = HttpResponse::json(200, "[1,2,3]");
        if (withEtag)
            response.withHeader("etag", "\"v7\"");
        return response;
    });
    auto api = client();
    auto first = runSync(api->getIfChanged(std::nullopt, parse));
    ASSERT_TRUE(first.has_value());
    // The tag keeps its quotes, so it can be sent back unchanged in If-None-Match.
    EXPECT_EQ(first->etag, QStringLiteral("\"v7\""));
    EXPECT_EQ(first->value, 3);
    EXPECT_FALSE(server.requests().last().headers.contains("if-none-match"));

    answer = 304;
    // A 304 gives an empty optional, which tells the caller to keep the value it has.
    EXPECT_FALSE(runSync(api->getIfChanged(QStringLiteral("\"v7\""), parse)).has_value());
    EXPECT_EQ(server.requests().last().header("if-none-match"), QByteArray("\"v7\""));
    // Still 1 from the first call: a 304 has no body, so the parse function must not run.
    EXPECT_EQ(parses, 1);

    answer = 200;
    withEtag = false;
    // The server may answer 200 even when a tag was sent. The new value is then delivered, and the
    // missing tag becomes an empty optional and not the old one.
    auto third = runSync(api->getIfChanged(QStringLiteral("\"v7\""), parse));
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->etag, std::nullopt);
}

TEST_F(ApiClientTest, StreamsChunksAndMapsFailedStreams)
{
    server.route("GET", "/api/v1/events", [](const HttpRequest &request) {
        HttpResponse response = HttpResponse::ofMode(HttpResponse::Mode::chunked);
        response.chunks = {"event: a\n\n", "event: b\n\n"};
        response.withHeader("etag", "\"s1\"");
        response.withHeader("x-seen", request.header("last-event-id"));
        return response;
    });
    auto api = client();
    // The call returns as soon as the head is there, so status and tag can be read before the
    // body. The second argument is the cancel token, unused here.
    ApiByteStream stream = runSync(
        api->openStream(QStringLiteral("/v1/events"), std::nullopt, {{"Last-Event-ID", "17"}}));
    EXPECT_EQ(stream.statusCode, 200);
    EXPECT_EQ(stream.etag, QStringLiteral("\"s1\""));
    // readAll() joins the chunks in order until the server ends the stream.
    EXPECT_EQ(runSync(stream.readAll()), QByteArray("event: a\n\nevent: b\n\n"));
    EXPECT_EQ(server.requests().last().header("last-event-id"), QByteArray("17"));

    struct Case
    {
        HttpResponse response;
        const char *code;
        int status;
    };
    HttpResponse huge = HttpResponse::ofMode(HttpResponse::Mode::chunked);
    huge.status = 500;
    // Larger than the client is willing to read from an error body. What was read up to then is no
    // JSON error, hence API_RESPONSE_INVALID with status 500.
    huge.chunks = {QByteArray(70 * 1024, 'x')};
    huge.keepOpen = true; // never ends: only the cap stops the read
    HttpResponse plainText = HttpResponse::bytes("oops", "text/plain");
    plainText.status = 503;
    const Case cases[] = {
        {HttpResponse::error(403, "FILES_FORBIDDEN", "No."), "FILES_FORBIDDEN", 403},
        {plainText, "API_RESPONSE_INVALID", 503},
        {huge, "API_RESPONSE_INVALID", 500},
        {HttpResponse::error(401, "SESSION", "Ended."), "SESSION", 401},
    };
    for (const Case &c : cases) {
        server.route("GET", "/api/v1/failing", [c](const HttpRequest &) { return c.response; });
        // A failed status must surface while opening, so a caller never receives a stream whose
        // content is an error body.
        const ApiException e = failureOf(api->openStream(QStringLiteral("/v1/failing")));
        EXPECT_EQ(e.code(), QString::fromLatin1(c.code));
        EXPECT_EQ(e.statusCode(), c.status);
    }
    // All four rows went through one client, and only the 401 row may count.
    EXPECT_EQ(counters.unauthorized, 1);
}

TEST_F(ApiClientTest, CancelEndsAnOpenStream)
{
    server.route("GET", "/api/v1/events", [](const HttpRequest &) {
        HttpResponse response = HttpResponse::ofMode(HttpResponse::Mode::chunked);
        response.chunks = {"first"};
        // The stream stays open after its only chunk, so the second read can end only through the
        // cancel or a failure.
        response.keepOpen = true;
        return response;
    });
    auto api = client();
    CancelToken cancel;
    ApiByteStream stream = runSync(api->openStream(QStringLiteral("/v1/events"), cancel));
    // Reading the first chunk proves that the stream was running before the cancel comes.
    EXPECT_EQ(runSync(stream.next()), QByteArray("first"));
    QTimer::singleShot(50, [&] { cancel.cancel(); });
    try {
        runSync(stream.next());
        ADD_FAILURE() << "stream went on";
    } catch (const ApiException &e) {
        EXPECT_TRUE(e.isCanceled());
    }

    // Cancelled before the head arrives.
    server.route("GET", "/api/v1/quiet", [](const HttpRequest &) {
        return HttpResponse::ofMode(HttpResponse::Mode::silent);
    });
    // A separate token, because the first one is already canceled. This time there is no stream
    // yet, so openStream() itself has to throw.
    CancelToken early;
    QTimer::singleShot(50, [&] { early.cancel(); });
    EXPECT_TRUE(failureOf(api->openStream(QStringLiteral("/v1/quiet"), early)).isCanceled());
}

TEST_F(ApiClientTest, ARequestWhoseClientGoesEndsCanceledWithoutTouchingTheClient)
{
    // The server takes every request and never answers.
    server.setFallback(
        [](const HttpRequest &) { return HttpResponse::ofMode(HttpResponse::Mode::silent); });
    using Start = QCoro::Task<void> (*)(ApiClient &);
    // Lambdas without captures convert to a plain function pointer, so the five kinds of request
    // share one loop. The client is passed by reference and the tasks do not own it, unlike in the
    // next test.
    const std::pair<const char *, Start> kinds[] = {
        {"json",
         [](ApiClient &c) { return outcomeOf(c.get(QStringLiteral("/v1/slow"), identityParse)); }},
        {"if changed",
         [](ApiClient &c) { return outcomeOf(c.getIfChanged(std::nullopt, identityParse)); }},
        {"bytes", [](ApiClient &c) { return outcomeOf(c.getBytes(QStringLiteral("/v1/slow"))); }},
        {"upload", [](ApiClient &c) { return c.putBytes(QStringLiteral("/v1/slow"), "chunk"); }},
        {"stream",
         [](ApiClient &c) { return outcomeOf(c.openStream(QStringLiteral("/v1/slow"))); }},
    };
    for (const auto &[name, start] : kinds) {
        SCOPED_TRACE(name);
        // The wait below counts requests from zero, so an earlier kind can't satisfy it.
        server.clearRequests();
        auto api = client();
        QCoro::Task<void> pending = start(*api);
        // The client may only go once the server holds the request; before that the test would
        // check a request that was never sent.
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
        // Destroys the client under a waiting coroutine. From here on the task must not use any
        // member of it.
        api.reset();
        const ApiException e = failureOf(std::move(pending));
        EXPECT_TRUE(e.isCanceled()) << e.code().toStdString();
    }
    // A cancel caused by the client's end is neither a 401 nor a refused certificate, so the owner
    // hears nothing.
    EXPECT_EQ(counters.unauthorized, 0);
    EXPECT_EQ(counters.certificateRejected, 0);
}

TEST_F(ApiClientTest, EndingTheRequestsInFlightResumesTheirCoroutinesAtOnce)
{
    server.route("GET", "/api/v1/quiet", [](const HttpRequest &) {
        return HttpResponse::ofMode(HttpResponse::Mode::silent);
    });
    server.route("GET", "/api/v1/events", [](const HttpRequest &) {
        HttpResponse response = HttpResponse::ofMode(HttpResponse::Mode::chunked);
        response.chunks = {"first"};
        response.keepOpen = true;
        return response;
    });
    std::shared_ptr<ApiClient> api = client();
    // Watches the client without keeping it alive, to show at the end whether the coroutines have
    // let go of it.
    const std::weak_ptr<ApiClient> held = api;
    auto answer = std::make_shared<Waiting>();
    auto events = std::make_shared<Waiting>();
    // Started as the app starts its work: nobody keeps the tasks.
    unawaited(awaitAnswer(api, answer), ignoreTaskError);
    unawaited(awaitNextEvent(api, events), ignoreTaskError);
    // From now on only the two coroutines own the client.
    api.reset();
    // Both kinds of wait are now in place: one coroutine waits for the head of an answer, the
    // other for the next chunk of an open stream.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 2 && events->streaming; }));

    // As when the application goes: no event loop runs after this.
    detail::endTransfersInFlight();
    // Checked without turning the event loop, so both coroutines must have run to their end inside
    // the call above. A resume that was merely queued would fail here.
    EXPECT_TRUE(answer->ended && answer->canceled);
    EXPECT_TRUE(events->ended && events->canceled);
    // Expires only when both coroutine frames are gone, because each holds the client as a
    // parameter.
    EXPECT_TRUE(held.expired()) << "the coroutines still hold their client";
}

TEST(ApiClientAtExit, ARequestStillOnItsWayEndsWhenTheApplicationGoes)
{
    // A coroutine left waiting would keep its frames, its client and the reply to the end of the
    // process; it ends with the application object instead.
    QProcess probe;
    // A process of its own is needed, as the end of the application object can't be played through
    // inside the test runner. The build supplies the program's path.
    probe.start(QStringLiteral(HALVESTRA_API_EXIT_PROBE), QStringList());
    ASSERT_TRUE(probe.waitForFinished(int(waitBudget(30s).count())));
    // The order of the lines matters: the coroutine was waiting first and then ended as canceled.
    EXPECT_EQ(probe.readAllStandardOutput(), QByteArray("waiting\nended canceled\n"));
    // Checked apart from the exit code, since a crash during shutdown could come after the
    // expected output was written.
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
}
