#include "features/chat/conversation_members.h"

#include "features/chat/chat_api.h"
#include "features/chat/collaboration_link_controller.h"
#include "platform/api/api_client.h"

namespace halvestra {

namespace {

QCoro::Task<QList<ConversationMember>> fetchMembers(std::shared_ptr<ApiClient> client,
                                                    QString conversationId)
{
    if (!client)
        co_return QList<ConversationMember>();
    const ChatApi chat(std::move(client));
    auto fetching = chat.members(conversationId);
    co_return co_await std::move(fetching);
}

} // namespace

const ControllerFamily<FutureController<QList<ConversationMember>>, QString>
    conversationMembersProvider(
        [](Ref &ref, const QString &conversationId) {
            auto client = ref.watch(collaborationClientProvider);
            return std::make_unique<FutureController<QList<ConversationMember>>>(
                [client, conversationId] { return fetchMembers(client, conversationId); });
        },
        ProviderOptions{false, "conversationMembers"});

} // namespace halvestra
