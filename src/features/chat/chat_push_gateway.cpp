/*
 * Answers each call at once with nothing: permission is refused, there is no open request, token
 * or key, and the two void calls do nothing. No coroutine here ever waits, so callers can await
 * this gateway like a working one.
 */
#include "features/chat/chat_push_gateway.h"

namespace halvestra {

QCoro::Task<bool> NativeChatPushGateway::requestPermission()
{
    co_return false;
}

QCoro::Task<std::optional<ChatOpenRequest>> NativeChatPushGateway::takeOpenRequest()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> NativeChatPushGateway::token()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> NativeChatPushGateway::pushKey()
{
    co_return std::nullopt;
}

QCoro::Task<void> NativeChatPushGateway::setActiveConversation()
{
    co_return;
}

QCoro::Task<void> NativeChatPushGateway::showMessage(QString, QString, QString)
{
    co_return;
}

const Provider<std::shared_ptr<ChatPushGateway>>
    chatPushGatewayProvider([](Ref &) -> std::shared_ptr<ChatPushGateway> {
        return std::make_shared<NativeChatPushGateway>();
    });

} // namespace halvestra
