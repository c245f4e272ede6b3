/*
 * Runs the HTTP chat event source against a fake PBX server and checks what one connection
 * delivers. A test builds a connection, listens with handlers that record into a Heard, then makes
 * the server write raw bytes, end, cut or refuse, and reads the record. Network traffic is real
 * and asynchronous, so results are polled with waitUntil, while the silence limit runs on a manual
 * clock that moves only when a test advances it. The client pins one certificate authority, and a
 * second fixture changes the server's certificate to one the pin refuses.
 */
#include "features/chat/sync/chat_event_source.h"
#include "features/chat/sync/sse_parser.h"
#include "platform/api/api_client.h"
#include "platform/api/api_exception.h"
#include "platform/api/pbx_tls.h"

#include "support/clock/manual_clock.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/fake_pbx/fake_pbx_chat_stream.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const QString token = QStringLiteral("stream-token");

// What one connection delivered.
struct Heard
{
    QList<SseFrame> frames;
    bool done = false;
    // Null after a normal end, so done must be read together with it to tell a clean end from no
    // end at all.
    std::exception_ptr error;

    // The handlers capture this, so a Heard must not move and must outlive its connection. The
    // tests declare it before the connection, which makes it the later of the two to be destroyed.
    ChatEventHandlers handlers()
    {
        ChatEventHandlers h;
        h.frame = [this](const SseFrame &frame) { frames.append(frame); };
        h.done = [this](std::exception_ptr e) {
            EXPECT_FALSE(done) << "done twice";
            done = true;
            error = e;
        };
        return h;
    }
    QList<SseData> data() const
    {
        QList<SseData> all;
        for (const SseFrame &frame : frames) {
            if (const auto *d = std::get_if<SseData>(&frame))
                all.append(*d);
        }
        return all;
    }
    int pings() const
    {
        return int(std::count_if(frames.begin(), frames.end(), [](const SseFrame &frame) {
            return std::holds_alternative<SsePing>(frame);
        }));
    }
    // An exception_ptr can only be inspected by rethrowing it. An API failure without a code gives
    // its status number as text; no error, or an error of another type, gives nullopt.
    std::optional<QString> apiCode() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const ApiException &e) {
            return e.code().isEmpty() ? QString::number(e.statusCode()) : e.code();
        } catch (...) {
        }
        return std::nullopt;
    }
    // Catches by reference, so an exception derived from E counts as well. Without an error
    // nothing is thrown and the answer is false.
    template<typename E>
    bool failedWith() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const E &) {
            return true;
        } catch (...) {
        }
        return false;
    }
};

class ChatEventSourceTest : public ::testing::Test
{
protected:
    // The identity is the server's side only. The client below pins caA whatever is passed here.
    explicit ChatEventSourceTest(std::optional<TestIdentity> identity = TestPki::instance().leafA)
        : pbx(std::move(identity))
    {
        pbx.sessions.insert(token, QStringLiteral("dev-1"));
    }

    // Building the connection sends nothing; listen starts the request, so the handlers are in
    // place before a frame can arrive.
    std::unique_ptr<ChatEventStream> connect(Heard &heard,
                                             std::optional<qint64> after = std::nullopt)
    {
        auto connection = source.connect(after);
        connection->listen(heard.handlers());
        return connection;
    }
    // Expects exactly one open stream, so it fits only the first connection of a test. Afterwards
    // frames already holds the opened frame, which later size checks have to count.
    void open(Heard &heard)
    {
        ASSERT_TRUE(
            waitUntil([&] { return stream.openStreams() == 1 && !heard.frames.isEmpty(); }));
        EXPECT_TRUE(std::holds_alternative<SseOpened>(heard.frames.first()));
    }

    // Members are initialised in this order: chat and stream refer to pbx, the client needs its
    // URL, and the source needs client and clock.
    FakePbx pbx;
    FakePbxChat chat{pbx};
    FakePbxChatStream stream{pbx, chat};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // The token coroutine captures nothing, so its frame does not depend on the lifetime of the
    // lambda object.
    std::shared_ptr<ApiClient> client = std::make_shared<ApiClient>(
        pbx.apiUrl(), pinnedHttpAdapter(TestPki::instance().caA.pem()),
        []() -> QCoro::Task<std::optional<QString>> { co_return token; });
    HttpChatEventSource source{client, clock};
};

class ChatEventSourceOverCaB : public ChatEventSourceTest
{
protected:
    ChatEventSourceOverCaB()
        : ChatEventSourceTest(TestPki::instance().leafB)
    {}
};

} // namespace

TEST_F(ChatEventSourceTest, NothingIsSentBeforeListeningAndTheNumberGoesInLastEventId)
{
    // Kept without listening. If it did send, the count below would pass 2 and a 4 would show up
    // among the recorded numbers.
    auto idle = source.connect(4);
    Heard first;
    auto without = connect(first);
    open(first);
    Heard second;
    // Zero is a real position and is sent as "0"; only a missing number leaves the header out.
    auto withZero = connect(second, 0);
    ASSERT_TRUE(waitUntil([&] { return stream.requests() == 2; }));
    EXPECT_EQ(stream.lastEventIds, (QList<std::optional<QByteArray>>{std::nullopt, "0"}));
    const auto requests = pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/chat/events"));
    EXPECT_EQ(requests.first().header("accept"), "text/event-stream");
    EXPECT_EQ(requests.first().header("authorization"), "Bearer " + token.toUtf8());
}

TEST_F(ChatEventSourceTest, BytesSplitAnywhereArriveAsWholeFrames)
{
    Heard heard;
    auto connection = connect(heard);
    open(heard);
    const QByteArray polish = QStringLiteral("zażółć").toUtf8();
    // The cuts fall inside two CRLF pairs and inside a character: left(3) takes "z", "a" and the
    // first of the two bytes of "ż". The last piece completes the data line's CRLF, adds the blank
    // line that ends the first event, then brings a second event with two invalid bytes.
    const QList<QByteArray> pieces{
        ": hello\r",
        "\nretry: 10\nfoo: bar\nid: 3\nevent: message.created\ndata: " + polish.left(3),
        polish.mid(3) + "\r",
        "\n\r\ndata: bad \xff\xfe end\n\n",
    };
    for (const QByteArray &piece : pieces) {
        stream.write(piece);
        // The result of the wait is ignored because a piece may complete no frame. The third, for
        // example, only finishes the data line.
        const qsizetype seen = heard.frames.size();
        // Each piece travels on its own: wait until the client has read it.
        waitUntil([&] { return heard.frames.size() > seen; }, 200ms);
    }
    ASSERT_TRUE(waitUntil([&] { return heard.data().size() == 2; }));
    EXPECT_EQ(heard.pings(), 1);
    EXPECT_EQ(heard.data().at(0),
              (SseData{QStringLiteral("zażółć"), QStringLiteral("message.created")}));
    // Each invalid byte becomes one replacement character, and the text around them survives.
    EXPECT_EQ(heard.data().at(1).data, QStringLiteral("bad \uFFFD\uFFFD end"));
    EXPECT_FALSE(heard.done);

    // No blank line follows, so the event is incomplete when the body ends: it is dropped, and the
    // end still counts as normal.
    stream.write("data: never finished\n");
    stream.endBody();
    ASSERT_TRUE(waitUntil([&] { return heard.done; }));
    EXPECT_EQ(heard.error, nullptr);
    EXPECT_EQ(heard.data().size(), 2);
}

TEST_F(ChatEventSourceTest, ACutConnectionFailsOnce)
{
    Heard heard;
    auto connection = connect(heard);
    open(heard);
    stream.cut();
    ASSERT_TRUE(waitUntil([&] { return heard.done; }));
    EXPECT_TRUE(heard.failedWith<ApiException>());
}

TEST_F(ChatEventSourceTest, SeventySecondsOfSilenceFailWhileCommentsKeepItAlive)
{
    Heard heard;
    auto connection = connect(heard);
    open(heard);
    // Three steps of 60 s make 180 s, far past the limit, so this passes only if each comment
    // restarts the count. The ping must be read before the next advance, or 120 s would pass in
    // silence.
    for (int i = 0; i < 3; ++i) {
        clock->advance(60s);
        stream.ping();
        ASSERT_TRUE(waitUntil([&] { return heard.pings() == i + 1; }));
    }
    clock->advance(69s);
    EXPECT_FALSE(heard.done);
    clock->advance(1s);
    // Checked without waiting: the failure is delivered while the clock advances, at exactly 69 +
    // 1 = 70 s.
    ASSERT_TRUE(heard.done);
    EXPECT_TRUE(heard.failedWith<ChatStreamIdleException>());
    // The request is cancelled with it, and nothing more is delivered.
    ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 0; }));
}

TEST_F(ChatEventSourceTest, AnEndlessLineFailsTheConnection)
{
    Heard heard;
    auto connection = connect(heard);
    open(heard);
    // Five blocks of 256 KiB make 1280 KiB without a line end, and the parser has to give up by
    // then. The loop stops writing as soon as the failure arrives.
    const QByteArray block(256 * 1024, 'a');
    stream.write("data: ");
    for (int i = 0; i < 5 && !heard.done; ++i) {
        stream.write(block);
        waitUntil([&] { return heard.done; }, 300ms);
    }
    ASSERT_TRUE(waitUntil([&] { return heard.done; }));
    EXPECT_TRUE(heard.failedWith<SseOverflowException>());
}

TEST_F(ChatEventSourceTest, RefusalsReachTheListenerAsApiFailures)
{
    struct Case
    {
        HttpResponse answer;
        QString expected;
    };
    const QList<Case> cases{
        {HttpResponse::error(401, QStringLiteral("MOBILE_SESSION_INVALID"), QStringLiteral("no")),
         QStringLiteral("MOBILE_SESSION_INVALID")},
        {HttpResponse::notFound(), QStringLiteral("NOT_FOUND")},
        {HttpResponse::error(503, QStringLiteral("UNAVAILABLE"), QStringLiteral("later")),
         QStringLiteral("UNAVAILABLE")},
        {HttpResponse::error(403, QStringLiteral("COLLABORATION_DISABLED"), QStringLiteral("off")),
         QStringLiteral("COLLABORATION_DISABLED")},
        {HttpResponse::error(403, QStringLiteral("COLLABORATION_NO_ACTOR"), QStringLiteral("no")),
         QStringLiteral("COLLABORATION_NO_ACTOR")},
        {HttpResponse::error(403, QStringLiteral("COLLABORATION_INSECURE_TRANSPORT"),
                             QStringLiteral("no")),
         QStringLiteral("COLLABORATION_INSECURE_TRANSPORT")},
    };
    for (const Case &c : cases) {
        stream.refuseWith(c.answer);
        Heard heard;
        auto connection = connect(heard);
        ASSERT_TRUE(waitUntil([&] { return heard.done; })) << c.expected.toStdString();
        // A refusal does not even produce the opened frame.
        EXPECT_TRUE(heard.frames.isEmpty());
        EXPECT_EQ(heard.apiCode(), c.expected);
    }
}

TEST_F(ChatEventSourceTest, ACancelledConnectionHearsNothingMore)
{
    Heard heard;
    auto connection = connect(heard);
    open(heard);
    connection->cancel();
    stream.write("data: late\n\n");
    ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 0; }));
    // The one frame is the opened one. Cancelling does not call done either, so the caller must
    // not wait for it.
    EXPECT_EQ(heard.frames.size(), 1);
    EXPECT_FALSE(heard.done);
}

TEST_F(ChatEventSourceOverCaB, ACertificateOfAnotherAuthorityIsRefused)
{
    Heard heard;
    auto connection = connect(heard);
    // The handshake fails before any HTTP request is made, so open() cannot be used here and the
    // server counts no stream request.
    ASSERT_TRUE(waitUntil([&] { return heard.done; }));
    EXPECT_EQ(heard.apiCode(), QStringLiteral("API_CERTIFICATE_REJECTED"));
    EXPECT_EQ(stream.requests(), 0);
}
