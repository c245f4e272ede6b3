/*
 * Answers the chat's notification calls from fields a test sets beforehand, and counts or lists
 * the calls for it to check afterwards. No method awaits anything.
 */
#include "support/chat_notices/recording_chat_gateway.h"

using namespace halvestra;

QCoro::Task<bool> RecordingChatGateway::requestPermission()
{
    ++permissionAsks;
    co_return bool(granted);
}

QCoro::Task<std::optional<ChatOpenRequest>> RecordingChatGateway::takeOpenRequest()
{
    // Handed out as a copy and left in place, so a second call gets the same request.
    co_return std::optional<ChatOpenRequest>(launchRequest);
}

QCoro::Task<std::optional<QString>> RecordingChatGateway::token()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> RecordingChatGateway::pushKey()
{
    co_return std::nullopt;
}

QCoro::Task<void> RecordingChatGateway::setActiveConversation()
{
    ++activeUpdates;
    co_return;
}

QCoro::Task<void> RecordingChatGateway::showMessage(QString body, QString conversationId,
                                                    QString title)
{
    shown.append({title, body, conversationId});
    co_return;
}
