/*
 * Provides a conversation's members through two provider families that share membersOf and differ
 * only in their options. Each fetch runs fetchMembers with the client that membersOf watched when
 * it built the controller.
 */
#include "features/chat/conversation_members.h"

#include "features/chat/chat_api.h"
#include "features/chat/collaboration_link_controller.h"
#include "platform/api/api_client.h"

namespace halvestra {

namespace {

// The parameters are taken by value so that the coroutine owns them while it is suspended;
// references could dangle.
QCoro::Task<QList<ConversationMember>> fetchMembers(std::shared_ptr<ApiClient> client,
                                                    QString conversationId)
{
    if (!client)
        co_return QList<ConversationMember>();
    // `chat` lives in the coroutine frame and so outlasts the awaited request.
    const ChatApi chat(std::move(client));
    auto fetching = chat.members(conversationId);
    co_return co_await std::move(fetching);
}

std::unique_ptr<FutureController<QList<ConversationMember>>> membersOf(Ref &ref, const QString &id)
{
    auto client = ref.watch(collaborationClientProvider);
    return std::make_unique<FutureController<QList<ConversationMember>>>(
        [client, id] { return fetchMembers(client, id); });
}

} // namespace

const ControllerFamily<FutureController<QList<ConversationMember>>, QString>
    conversationMembersProvider(membersOf, ProviderOptions{false, "conversationMembers"});

const ControllerFamily<FutureController<QList<ConversationMember>>, QString>
    conversationMemberListProvider(membersOf, ProviderOptions{true, "conversationMemberList"});

} // namespace halvestra
