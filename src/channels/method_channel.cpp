/*
 * Turns the byte messenger into named method calls with typed results. invokeMethod encodes a
 * call, waits in a ReplyAwaiter and maps the answer to a value or an exception.
 * setMethodCallHandler serves the other direction: it decodes a call and gives the handler a
 * MethodReply that encodes the answer.
 */
#include "channels/method_channel.h"

#include <coroutine>

namespace halvestra {

// Shared by all copies of one MethodReply, so an answer through one copy counts for the others
// too.
struct MethodReply::State
{
    MessageReply reply;
    bool answered = false;
};

MethodReply::MethodReply(MessageReply reply)
    : m_state(std::make_shared<State>())
{
    m_state->reply = std::move(reply);
}

void MethodReply::send(std::optional<QByteArray> bytes) const
{
    if (m_state->answered)
        return;
    // Set before the callback runs, so a second answer given from inside the callback is ignored.
    m_state->answered = true;
    if (m_state->reply)
        std::exchange(m_state->reply, nullptr)(std::move(bytes));
}

void MethodReply::success(const QVariant &value) const
{
    send(encodeSuccess(value));
}

void MethodReply::error(const QString &code, const QString &message, const QVariant &details) const
{
    send(encodeError(code, message, details));
}

void MethodReply::notImplemented() const
{
    send(QByteArray());
}

bool MethodReply::answered() const
{
    return m_state->answered;
}

namespace {

// Suspends until the messenger answers. The answer normally comes on a later turn; one that
// comes inside send() resumes at once instead.
class ReplyAwaiter
{
public:
    ReplyAwaiter(BinaryMessenger &messenger, QString channel, QByteArray message)
        : m_messenger(messenger)
        , m_channel(std::move(channel))
        , m_message(std::move(message))
    {}

    bool await_ready() const { return false; }
    bool await_suspend(std::coroutine_handle<> waiter)
    {
        auto state = m_state;
        state->waiter = waiter;
        // While this is set, an answer that arrives inside send() is only stored. await_suspend
        // then returns false and the coroutine goes on by itself. Resuming it from inside send()
        // could destroy this awaiter while await_suspend is still running.
        state->suspending = true;
        m_messenger.send(m_channel, m_message, [state](std::optional<QByteArray> reply) {
            // Only the first answer counts; a second one would resume a coroutine that has already
            // moved on.
            if (state->done)
                return;
            state->done = true;
            state->reply = std::move(reply);
            if (!state->suspending)
                state->waiter.resume();
        });
        state->suspending = false;
        return !state->done;
    }
    std::optional<QByteArray> await_resume() { return std::move(m_state->reply); }

private:
    struct State
    {
        std::coroutine_handle<> waiter;
        std::optional<QByteArray> reply;
        bool suspending = false;
        bool done = false;
    };
    BinaryMessenger &m_messenger;
    QString m_channel;
    QByteArray m_message;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

MethodChannel::MethodChannel(QString name, BinaryMessenger &messenger)
    : m_name(std::move(name))
    , m_messenger(&messenger)
{}

MethodChannel::~MethodChannel()
{
    // A channel that only makes calls leaves alone a handler set by someone else under the same
    // name.
    if (m_hasHandler)
        m_messenger->setMessageHandler(m_name, nullptr);
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments)
{
    // Copied before the wait, so nothing after the co_await touches the channel object, which may
    // be gone by then.
    const QString channel = m_name;
    const QByteArray message = encodeMethodCall({method, arguments});
    const auto reply = co_await ReplyAwaiter(*m_messenger, channel, message);
    if (!reply)
        throw MissingPluginException(channel, method, true);
    const MethodResult result = decodeResult(*reply);
    switch (result.kind) {
    case MethodResult::Kind::success:
        co_return result.value;
    case MethodResult::Kind::error:
        throw PlatformException(result.code, result.message, result.details);
    case MethodResult::Kind::notImplemented:
        break;
    }
    throw MissingPluginException(channel, method, false);
}

void MethodChannel::invokeMethodWithoutReply(const QString &method, const QVariant &arguments)
{
    m_messenger->send(m_name, encodeMethodCall({method, arguments}),
                      [](std::optional<QByteArray>) {});
}

void MethodChannel::setMethodCallHandler(Handler handler)
{
    m_hasHandler = bool(handler);
    if (!handler) {
        m_messenger->setMessageHandler(m_name, nullptr);
        return;
    }
    m_messenger->setMessageHandler(
        m_name, [handler = std::move(handler)](const QByteArray &message, MessageReply reply) {
            MethodReply answer(std::move(reply));
            MethodCall call;
            try {
                call = decodeMethodCall(message);
            } catch (const CodecException &e) {
                answer.error(QStringLiteral("bad-call"), QString::fromUtf8(e.what()));
                return;
            }
            // Outside the try block, so an exception from the handler itself is not answered as
            // "bad-call".
            handler(call, answer);
        });
}

} // namespace halvestra
