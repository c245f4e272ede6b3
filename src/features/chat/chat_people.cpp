/*
 * Offers the chat's people and the opening of a direct chat to views outside the chat. The people
 * list is a reduced copy of the presence controller's state, replaced whole at each change.
 * Opening a chat goes through the chat controller and yields just the conversation's id.
 */
#include "features/chat/chat_people.h"

#include "features/chat/chat_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "platform/api/api_exception.h"

#include <QPointer>

namespace halvestra {

QList<ChatPerson> chatPeopleOf(const ChatPeople &people)
{
    QList<ChatPerson> listed;
    listed.reserve(people.size());
    for (const Person &person : people)
        listed.append(ChatPerson{person.id, person.subscriberNumber});
    return listed;
}

const ControllerProvider<ChatPeopleIndexController> chatPeopleIndexProvider(
    [](Ref &ref) {
        ProviderContainer &container = ref.container();
        // Starts from the current state, since the watch below is there for later changes; the
        // watch belongs to the new controller.
        auto controller = std::make_unique<ChatPeopleIndexController>(
            chatPeopleOf(container.read(chatPresenceProvider)->state()));
        ChatPeopleIndexController *people = controller.get();
        container.watch(people, chatPresenceProvider,
                        [people](const ChatPeople &next) { people->set(chatPeopleOf(next)); });
        return controller;
    },
    ProviderOptions{true, "chatPeopleIndexProvider"});

namespace {

// Takes its arguments by value, because the coroutine can outlive the caller's own. A container
// that is gone and a missing client give the same failure, which reaches the caller when the task
// is awaited.
QCoro::Task<QString> openDirectChat(QPointer<ProviderContainer> container, QString actorId)
{
    // The chat controller has no client to ask without a ready collaboration link.
    if (!container || !container->read(collaborationClientProvider))
        throw ApiException::unavailable();
    auto opening = container->read(chatControllerProvider)->openDirect(std::move(actorId));
    const Conversation conversation = co_await std::move(opening);
    co_return conversation.id;
}

} // namespace

const Provider<OpenDirectChat> openDirectChatProvider([](Ref &ref) -> OpenDirectChat {
    // The function may be kept longer than the container, so it holds a pointer that turns null
    // with it.
    return [container = QPointer<ProviderContainer>(&ref.container())](QString actorId) {
        return openDirectChat(container, std::move(actorId));
    };
});

} // namespace halvestra
