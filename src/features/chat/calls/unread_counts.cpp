#include "features/chat/calls/unread_counts.h"

#include "features/chat/calls/chat_unread.h"
#include "features/voicemail/voicemail_controller.h"

namespace halvestra {

const ControllerProvider<UnreadCountsController> unreadCountsProvider([](Ref &ref) {
    ProviderContainer &container = ref.container();
    auto controller = std::make_unique<UnreadCountsController>();
    UnreadCountsController *counts = controller.get();
    const auto followVoicemail = [counts](int unread) {
        UnreadCounts next = counts->state();
        next.voicemail = unread;
        counts->set(next);
    };
    followVoicemail(container.read(voicemailUnreadProvider));
    container.watch(counts, voicemailUnreadProvider, followVoicemail);
    const auto followChat = [counts](const ChatUnread &chat) {
        UnreadCounts next = counts->state();
        next.chatMissedCalls = chat.calls;
        next.chatMessages = int(chat.messages);
        counts->set(next);
    };
    followChat(container.read(chatUnreadProvider));
    container.watch(counts, chatUnreadProvider, followChat);
    return controller;
});

} // namespace halvestra
