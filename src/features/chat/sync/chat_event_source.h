#pragma once

#include "features/chat/sync/sse_frame.h"
#include "runtime/providers/provider_container.h"

#include <QtGlobal>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace halvestra {

class ApiClient;
class AppClock;

// The event stream sent nothing, not even a keep-alive, for too long.
class ChatStreamIdleException : public std::runtime_error
{
public:
    ChatStreamIdleException()
        : std::runtime_error("the event stream went silent")
    {}
};

// Where the frames of one connection go. done runs once, last: with the failure, or with null
// after a plain end of the body.
struct ChatEventHandlers
{
    std::function<void(const SseFrame &)> frame;
    std::function<void(std::exception_ptr)> done;
};

// One connection attempt. Nothing is sent before listen(); cancelling (or destroying it) aborts
// the request and no handler runs afterwards. A connection that ended is not reused.
class ChatEventStream
{
public:
    virtual ~ChatEventStream() = default;
    virtual void listen(ChatEventHandlers handlers) = 0;
    virtual void cancel() = 0;
};

// The live chat stream of the PBX. after: the last chat sequence number the caller applied.
class ChatEventSource
{
public:
    virtual ~ChatEventSource() = default;
    virtual std::unique_ptr<ChatEventStream> connect(std::optional<qint64> after) = 0;
};

// Server-sent events over the collaboration client, with the idle limit on the app clock.
class HttpChatEventSource final : public ChatEventSource
{
public:
    static constexpr std::chrono::seconds idleLimit{70};

    HttpChatEventSource(std::shared_ptr<ApiClient> client, std::shared_ptr<AppClock> clock);
    std::unique_ptr<ChatEventStream> connect(std::optional<qint64> after) override;

private:
    std::shared_ptr<ApiClient> m_client;
    std::shared_ptr<AppClock> m_clock;
};

// None without a collaboration client; a new source for every new client.
extern const Provider<std::shared_ptr<ChatEventSource>> chatEventSourceProvider;

} // namespace halvestra
