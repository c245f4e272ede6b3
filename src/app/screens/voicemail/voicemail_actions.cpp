/*
 * Carries out deleting, marking as not heard, writing to and calling back for a voicemail message,
 * on behalf of the pane's buttons and the view's keys. The changes themselves go through
 * controllers read from the container, while snacks give feedback in the given window. The tasks
 * take guarded pointers and copies and check them again after each wait, because window and
 * container can disappear meanwhile.
 */
#include "app/screens/voicemail/voicemail_actions.h"

#include "app/screens/voicemail/voicemail_wording.h"
#include "design/pbx_snack_dialog.h"
#include "features/phone/phone_calls.h"
#include "features/voicemail/voicemail_controller.h"
#include "features/voicemail/voicemail_playback_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_messages.h"
#include "platform/api/api_exception.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

namespace halvestra {

// The message is read again after the removal, so the reference must not point into the list being
// changed; both callers pass their own copy. Undo can be pressed much later and therefore holds
// only the id and a guarded container.
void voicemailDelete(QWidget *context, ProviderContainer &container,
                     const VoicemailMessage &message)
{
    // Stopped first, so that the message does not play on after leaving the list.
    container.read(voicemailPlaybackProvider)->stopIf(message.id);
    container.read(voicemailProvider)->remove(message);
    const AppLocalizations &l10n = AppLocalizations::of(context);
    // A snack with an action stays until it is used or replaced.
    showPbxSnack(context, l10n.voicemailDeletedFrom(voicemailCaller(l10n, message)),
                 l10n.voicemailUndo(),
                 [at = QPointer<ProviderContainer>(&container), id = message.id] {
                     if (at)
                         at->read(voicemailProvider)->undoDelete(id);
                 });
}

QCoro::Task<void> voicemailMarkUnheard(QPointer<QWidget> context,
                                       QPointer<ProviderContainer> container,
                                       VoicemailMessage message)
{
    if (!container)
        co_return;
    container->read(voicemailPlaybackProvider)->stopIf(message.id);
    auto marking = container->read(voicemailProvider)->setHeard(message, false);
    co_await std::move(marking);
    // A refused change already shows as a banner in the view, so the confirmation is left out.
    if (!context || !container || container->read(voicemailProvider)->state().actionFailed)
        co_return;
    showPbxSnack(context, AppLocalizations::of(context).voicemailMarkedNotHeard());
}

std::optional<ChatPerson> voicemailChatPerson(const VoicemailMessage &message,
                                              const CollaborationSummary &collaboration,
                                              const std::function<QList<ChatPerson>()> &chatPeople)
{
    // Settled before the people are fetched: "1234567" has seven characters and ends here, while
    // "204" is compared with each subscriber number as exact text.
    if (!message.callerNumber || message.callerNumber->size() > 6 || !collaboration.chatUsable())
        return std::nullopt;
    for (const ChatPerson &person : chatPeople()) {
        if (person.subscriberNumber == message.callerNumber)
            return person;
    }
    return std::nullopt;
}

QCoro::Task<void> voicemailWrite(QPointer<QWidget> context, QPointer<ProviderContainer> container,
                                 ChatPerson person)
{
    if (!container || !context)
        co_return;
    const OpenDirectChat open = container->read(openDirectChatProvider);
    auto opening = open(person.id);
    QString conversationId;
    // Kept until after the try, so that the window check comes before either outcome. Other kinds
    // of exception pass on to the caller.
    std::optional<ApiException> refused;
    try {
        conversationId = co_await std::move(opening);
    } catch (const ApiException &error) {
        refused = error;
    }
    if (!context)
        co_return;
    if (refused) {
        showPbxSnack(context, chatErrorMessage(AppLocalizations::of(context), *refused));
        co_return;
    }
    if (container)
        container->read(routeRequestsProvider)->go(Routes::conversation(conversationId));
}

// Does nothing without a number; a missing name is passed as an empty string.
void voicemailCallBack(ProviderContainer &container, const VoicemailMessage &message)
{
    if (message.callerNumber)
        container.read(phoneCallsProvider)
            ->call(*message.callerNumber, message.callerName.value_or(QString()));
}

} // namespace halvestra
