/*
 * Runs one HTTP request for the chat's server-sent events and hands its frames to a listener.
 * connect() only builds a stream object; listen() stores the handlers and starts the detached
 * read() task, which opens the request, then decodes, parses and emits the body chunk by chunk.
 * The stream object, that task and the idle timer meet in one Connection, whose closed flag
 * decides whether anything is still delivered. The flag is never reset, so a new attempt needs a
 * new stream.
 */
#include "features/chat/sync/chat_event_source.h"

#include "features/chat/collaboration_link_controller.h"
#include "features/chat/sync/sse_parser.h"
#include "platform/api/api_client.h"
#include "runtime/async/cancel_token.h"
#include "runtime/async/sleep.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock.h"
#include "runtime/clock/app_clock_provider.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <algorithm>

namespace halvestra {

namespace {

const QString eventsPath = QStringLiteral("/v1/mobile/chat/events");
// The bytes parsed in one turn of the event loop.
constexpr qsizetype sliceBytes = 64 * 1024;

// What a connection and its reading task share; the task outlives a cancelled stream.
struct Connection
{
    ChatEventHandlers handlers;
    bool closed = false;
    CancelToken token;
    AppTimer idle;

    void emitFrame(const SseFrame &frame)
    {
        if (!closed && handlers.frame)
            handlers.frame(frame);
    }
    // The one end of the connection: later failures, chunks and ends are dropped.
    void finish(std::exception_ptr error)
    {
        if (closed)
            return;
        // Taken out first because close() empties the handlers. done then runs on a closed
        // connection, so a cancel or a second failure from inside it reports nothing more.
        auto done = std::move(handlers.done);
        close();
        if (done)
            done(error);
    }
    void close()
    {
        // Set before the token is cancelled: if the cancel makes the reading task fail, finish()
        // finds the connection closed and drops that error.
        closed = true;
        handlers = {};
        idle.cancel();
        token.cancel();
    }
};

void watchIdle(const std::shared_ptr<Connection> &connection, AppClock &clock)
{
    // The connection owns the timer, so a strong pointer in the callback would be a cycle keeping
    // both alive.
    const std::weak_ptr<Connection> weak = connection;
    connection->idle = clock.singleShot(HttpChatEventSource::idleLimit, [weak] {
        if (const auto alive = weak.lock())
            alive->finish(std::make_exception_ptr(ChatStreamIdleException()));
    });
}

// Runs detached, so it takes its arguments by value: its own reference keeps the connection valid
// after the stream object is gone.
QCoro::Task<void> read(std::shared_ptr<Connection> connection, std::shared_ptr<ApiClient> client,
                       std::shared_ptr<AppClock> clock, HeaderMap headers)
{
    auto opening = client->openStream(eventsPath, connection->token, headers);
    ApiByteStream body;
    try {
        body = co_await std::move(opening);
    } catch (...) {
        connection->finish(std::current_exception());
        co_return;
    }
    // Cancelled while the answer was on its way: going on would arm an idle timer on a closed
    // connection.
    if (connection->closed)
        co_return;
    connection->emitFrame(SseOpened{});
    SseParser parser;
    // Stateful: a character split between two chunks is decoded whole, bad bytes become U+FFFD.
    QStringDecoder decoder(QStringDecoder::Utf8);
    watchIdle(connection, *clock);
    std::optional<QByteArray> chunk;
    QList<SseFrame> frames;
    QCoro::Task<void> turning;
    while (!connection->closed) {
        auto reading = body.next();
        try {
            chunk = co_await std::move(reading);
        } catch (...) {
            connection->finish(std::current_exception());
            co_return;
        }
        if (connection->closed)
            co_return;
        // The body ended plainly. A line or event still unfinished in the parser is dropped with
        // it.
        if (!chunk) {
            connection->finish(nullptr);
            co_return;
        }
        watchIdle(connection, *clock);
        // A stream that fell behind hands over megabytes at once: they are parsed a slice per
        // turn of the event loop, so a backlog never holds the window still.
        for (qsizetype at = 0; at < chunk->size(); at += sliceBytes) {
            // A 150,000-byte chunk is parsed as 65,536, 65,536 and 18,928 bytes, with a turn
            // before the second and the third. The stream can be cancelled during such a turn,
            // hence the new check.
            if (at > 0) {
                turning = nextTurn();
                co_await std::move(turning);
                if (connection->closed)
                    co_return;
            }
            const QByteArrayView slice =
                QByteArrayView(*chunk).sliced(at, std::min(sliceBytes, chunk->size() - at));
            try {
                frames = parser.add(decoder.decode(slice));
            } catch (...) {
                // Frames completed earlier in the slice that overflowed are not emitted, as add()
                // throws before returning them.
                connection->finish(std::current_exception());
                co_return;
            }
            for (const SseFrame &frame : std::as_const(frames))
                connection->emitFrame(frame);
        }
    }
}

class HttpChatEventStream final : public ChatEventStream
{
public:
    HttpChatEventStream(std::shared_ptr<ApiClient> client, std::shared_ptr<AppClock> clock,
                        std::optional<qint64> after)
        : m_client(std::move(client))
        , m_clock(std::move(clock))
        , m_after(after)
    {}
    // The reading task holds its own reference to the connection, so letting go of the stream
    // object alone would not stop it.
    ~HttpChatEventStream() override { cancel(); }

    void listen(ChatEventHandlers handlers) override
    {
        if (m_listened)
            return;
        m_listened = true;
        m_connection->handlers = std::move(handlers);
        HeaderMap headers;
        headers.insert("accept", "text/event-stream");
        if (m_after)
            headers.insert("last-event-id", QByteArray::number(*m_after));
        unawaited(read(m_connection, m_client, m_clock, headers), ignoreTaskError);
    }
    void cancel() override { m_connection->close(); }

private:
    std::shared_ptr<ApiClient> m_client;
    std::shared_ptr<AppClock> m_clock;
    std::optional<qint64> m_after;
    std::shared_ptr<Connection> m_connection = std::make_shared<Connection>();
    bool m_listened = false;
};

} // namespace

HttpChatEventSource::HttpChatEventSource(std::shared_ptr<ApiClient> client,
                                         std::shared_ptr<AppClock> clock)
    : m_client(std::move(client))
    , m_clock(std::move(clock))
{}

std::unique_ptr<ChatEventStream> HttpChatEventSource::connect(std::optional<qint64> after)
{
    return std::make_unique<HttpChatEventStream>(m_client, m_clock, after);
}

const Provider<std::shared_ptr<ChatEventSource>>
    chatEventSourceProvider([](Ref &ref) -> std::shared_ptr<ChatEventSource> {
        auto client = ref.watch(collaborationClientProvider);
        // The sync engine's listen() takes null as a plain return, and its loop goes on to the
        // back-off.
        if (!client)
            return nullptr;
        return std::make_shared<HttpChatEventSource>(std::move(client),
                                                     ref.watch(appClockProvider));
    });

} // namespace halvestra
