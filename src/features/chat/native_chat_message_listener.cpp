/*
 * Decides for a live message whether the user gets a notice and what it says. onIncomingMessage
 * asks noticeFor, which reads the collaboration status, the conversation on screen and the phone
 * state at that moment, so nothing is remembered between messages. Only when a text comes back
 * does it go to the push gateway, together with the conversation's id.
 */
#include "features/chat/native_chat_message_listener.h"

#include "features/chat/active_conversation.h"
#include "features/chat/chat_push_gateway.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/message.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "l10n/locale_resolution.h"
#include "runtime/async/unawaited.h"

namespace halvestra {

NativeChatMessageListener::NativeChatMessageListener(ProviderContainer &container)
    : m_container(&container)
{}

std::optional<ChatNoticeText>
NativeChatMessageListener::noticeFor(const Message &message,
                                     const std::optional<Conversation> &conversation) const
{
    if (!m_container)
        return std::nullopt;
    const std::optional<CollaborationStatus> status =
        m_container->read(collaborationProvider)->state().status;
    // Without a status, or with one that has no actor, the user's id is unknown: mentionsMe stays
    // false, so a mentions-only conversation raises nothing.
    const std::optional<QString> me =
        status && status->actor ? std::optional<QString>(status->actor->id) : std::nullopt;
    // A mention of everyone is not a mention of the user.
    const bool mentionsMe =
        me && std::any_of(message.mentions.cbegin(), message.mentions.cend(),
                          [&](const ActorRef &mentioned) { return mentioned.id == *me; });
    // A message that comes without its conversation counts as notified for everything.
    const NotifyLevel level = conversation ? conversation->notifyLevel : NotifyLevel::all;
    if (level == NotifyLevel::none || (level == NotifyLevel::mentions && !mentionsMe))
        return std::nullopt;
    if (m_container->read(activeConversationProvider)->state() == message.conversationId)
        return std::nullopt;
    if (m_container->read(phoneControllerProvider)->state().showsCallScreen())
        return std::nullopt;

    const AppLocalizations &l10n = localizationsOutsideViews(
        m_container->read(localeControllerProvider)->state(), systemPrimaryLocale());
    // Until a status is known the title is the app's name, so no sender shows before the PBX's
    // preview setting has been read.
    const NotificationPreview preview =
        status ? status->notificationPreview : NotificationPreview::generic;
    ChatNoticeText notice;
    if (preview == NotificationPreview::generic) {
        notice.title = l10n.appTitle();
    } else {
        // A number label follows the name after a space: "Ana" with label "204" gives "Ana 204".
        notice.title = message.author.displayName;
        if (message.author.numberLabel)
            notice.title += u' ' + *message.author.numberLabel;
    }
    notice.body = mentionsMe ? l10n.chatNoticeMention() : l10n.chatNoticeNewMessage();
    return notice;
}

void NativeChatMessageListener::onIncomingMessage(const Message &message,
                                                  const std::optional<Conversation> &conversation)
{
    const std::optional<ChatNoticeText> notice = noticeFor(message, conversation);
    if (!notice || !m_container)
        return;
    const std::shared_ptr<ChatPushGateway> gateway = m_container->read(chatPushGatewayProvider);
    // Not awaited: the sync engine goes on with the next event.
    unawaited(gateway->showMessage(notice->body, message.conversationId, notice->title),
              ignoreTaskError);
}

} // namespace halvestra
