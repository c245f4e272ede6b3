/*
 * Decides which actions a chat bubble offers, shows them and carries out the one chosen.
 * showMessageActions reads the signed-in user and the clock, turns the bubble into an ordered list
 * and waits for the popover or dialog to give back a reaction or a row index. That index points
 * into the same list, so the views handed to either surface must keep its order. The waits can
 * outlast the widget the menu was opened from, so it is held in a QPointer and checked again
 * before more is shown on it.
 */
#include "app/screens/chat/message_actions.h"

#include "app/screens/chat/forward_screen.h"
#include "app/screens/chat/message_popover.h"
#include "app/screens/chat/reaction_picker.h"
#include "design/pbx_actions_dialog.h"
#include "design/pbx_icon.h"
#include "design/pbx_snack_dialog.h"
#include "features/chat/chat_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/conversation/composer_controller.h"
#include "features/chat/conversation/mention_tokens.h"
#include "features/chat/outbox/chat_outbox.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_messages.h"
#include "platform/api/api_exception.h"
#include "runtime/clock/app_clock.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/platform_capabilities.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// 24 hours in microseconds, 86,400,000,000. That does not fit in 32 bits, so the LL on the first
// factor keeps the whole product in 64 bits.
constexpr qint64 editWindowMicros = 24LL * 60 * 60 * 1000 * 1000;

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

// The returned function keeps its own copy of the message but only a reference to `l10n`, so
// `l10n` must live until the header has been built.
std::function<QWidget *(PbxRouteCloser)> messageReactionHeader(const AppLocalizations &l10n,
                                                               const Message &message)
{
    return [&l10n, message](PbxRouteCloser close) -> QWidget * {
        // The picker reads its texts while it is built, before the list is on screen.
        auto *holder = new QWidget;
        // Must come before the picker is created, since the holder has no parent yet from which a
        // scope could be found.
        setLocalizationScope(holder, l10n);
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new ReactionPicker(
            message, [close](ReactionKind kind) { close(kind); }, holder));
        return holder;
    };
}

bool canEditMessage(const Message &message, const std::optional<QString> &myActorId, bool readOnly,
                    const QDateTime &now)
{
    // An unknown user fails here before the ids are compared, so without a signed-in actor nothing
    // is editable.
    if (readOnly || !myActorId || message.author.id != *myActorId || message.deletedAt ||
        !hasText(message.text) || message.voice || message.forwardedFrom)
        return false;
    // The comparison is strict: one microsecond short of 24 hours still passes, exactly 24 hours
    // does not.
    return ChatTime::fromDateTime(now).micros() - message.createdAt.micros() < editWindowMicros;
}

MessageActionList messageActionList(const AppLocalizations &l10n, const TimelineBubble &bubble,
                                    const MessageActionTerms &terms)
{
    // A bubble still waiting in the outbox without a message is not live, so it gets no forward,
    // thread or reactions.
    const bool live = bubble.message && !bubble.deleted;
    MessageActionList list;
    // The order of these blocks is the order of the rows and fixes their indices. An own,
    // editable, delivered text gives edit, forward, thread, copy, remove as 0 to 4; a failed
    // unsent text without a message gives copy, retry, discard as 0 to 2.
    auto &actions = list.actions;
    if (terms.canEdit)
        actions.emplace_back(BubbleAction::edit, l10n.chatActionEdit(), lucide::pencil, false,
                             l10n.chatActionEditDetail());
    if (live)
        actions.emplace_back(BubbleAction::forward, l10n.chatActionForward(), lucide::forward);
    if (live && terms.offersThread)
        actions.emplace_back(BubbleAction::thread, l10n.chatActionReplyInThread(),
                             lucide::messagesSquare);
    if (hasText(bubble.text) && !bubble.deleted)
        actions.emplace_back(BubbleAction::copy,
                             terms.popover ? l10n.chatActionCopyText() : l10n.chatActionCopy(),
                             lucide::copy);
    if (bubble.pending && bubble.pending->failed)
        actions.emplace_back(BubbleAction::retry, l10n.chatActionRetry(), lucide::rotateCcw);
    // Offered for failed and still waiting messages alike, while retry needs a failure. Discard
    // and remove exclude each other, because remove requires that nothing is pending.
    if (bubble.pending)
        actions.emplace_back(BubbleAction::discard, l10n.chatActionDeleteMessage(), lucide::trash,
                             true);
    if (!bubble.pending && bubble.mine && !bubble.deleted)
        actions.emplace_back(BubbleAction::remove,
                             terms.popover ? l10n.chatActionDeleteMessage()
                                           : l10n.chatActionDelete(),
                             lucide::trash, true);
    // True only with a message present, which lets showMessageActions dereference it for the
    // picker and for the reaction.
    list.reactions = terms.canWrite && live;
    if (terms.popover && !bubble.mine && live)
        list.note = l10n.chatActionsOthersNote();
    return list;
}

QCoro::Task<void> toggleMessageReaction(QWidget *context, ProviderContainer &container,
                                        Message message, ReactionKind kind)
{
    // The widget may be destroyed while the request runs; the pointer then turns null and the
    // failure goes untold.
    QPointer<QWidget> shown(context);
    ChatController *chat = container.read(chatControllerProvider);
    std::optional<ApiException> failure;
    try {
        co_await chat->toggleReaction(message, kind);
    } catch (const ApiException &error) {
        failure = error;
    }
    if (!failure || !shown)
        co_return;
    const AppLocalizations &l10n = AppLocalizations::of(shown);
    // Status code 0 is told as a missing connection; other codes get the text chosen by
    // chatErrorMessage.
    showPbxSnack(shown, failure->statusCode() == 0 ? l10n.chatReactionNoConnection()
                                                   : chatErrorMessage(l10n, *failure));
}

namespace {

// Carries out the chosen row once the list has closed.
QCoro::Task<void> carryOut(QPointer<QWidget> shown, ProviderContainer &container,
                           const TimelineBubble &bubble, BubbleAction action,
                           const QString &composerKey, const std::function<void()> &onReplyInThread)
{
    // The reference parameters belong to the caller's coroutine, so this task has to be awaited
    // there and not left to run by itself. The caller has just checked `shown`, so it can be used
    // up to the first wait.
    const AppLocalizations &l10n = AppLocalizations::of(shown);
    ChatController *chat = container.read(chatControllerProvider);
    switch (action) {
    case BubbleAction::thread:
        if (onReplyInThread)
            onReplyInThread();
        co_return;
    case BubbleAction::edit:
        // The edit row exists only when canEditMessage accepted the message, so the message is
        // present here.
        container.read(composerProvider(composerKey))
            ->startEdit(*bubble.message, l10n.chatMentionEveryone());
        co_return;
    case BubbleAction::forward:
        co_await showForwardScreen(shown, container, *bubble.message);
        co_return;
    case BubbleAction::copy:
        // Mention tokens are turned into readable names first, so the clipboard gets the text as
        // it reads and not the stored tokens.
        QGuiApplication::clipboard()->setText(renderMentionTokens(
            bubble.text.value_or(QString()), bubble.mentions, l10n.chatMentionEveryone()));
        showPbxSnack(shown, l10n.chatCopied());
        co_return;
    case BubbleAction::retry:
        // An unsent message is known to the outbox by its client id. Retry and discard rows are
        // made only for pending bubbles, so `pending` is set.
        co_await chat->outbox().retry(bubble.pending->clientMessageId);
        co_return;
    case BubbleAction::discard:
        co_await chat->outbox().discard(bubble.pending->clientMessageId);
        co_return;
    case BubbleAction::remove: {
        std::optional<ApiException> failure;
        try {
            co_await chat->deleteMessage(*bubble.message);
        } catch (const ApiException &error) {
            failure = error;
        }
        // The deletion was awaited, so `shown` is tested again and the texts are looked up afresh
        // from it.
        if (failure && shown)
            showPbxSnack(shown, chatErrorMessage(AppLocalizations::of(shown), *failure));
        co_return;
    }
    }
}

} // namespace

// The bubble, composer key and callback are taken by value so that they live in the coroutine
// across its waits. The container is a reference and must outlive the task.
QCoro::Task<void> showMessageActions(QWidget *context, ProviderContainer &container,
                                     TimelineBubble bubble, bool canWrite, QString composerKey,
                                     std::optional<BubbleAnchor> anchor,
                                     std::function<void()> onReplyInThread)
{
    QPointer<QWidget> shown(context);
    const AppLocalizations &l10n = AppLocalizations::of(context);
    // Without a status or an actor the user stays unknown, which rules out editing.
    const auto status = container.read(collaborationProvider)->state().status;
    const std::optional<QString> me =
        status && status->actor ? std::optional<QString>(status->actor->id) : std::nullopt;
    const QDateTime now = container.read(appClockProvider)->now();
    MessageActionTerms terms;
    terms.canEdit = bubble.message && canEditMessage(*bubble.message, me, !canWrite, now);
    terms.canWrite = canWrite;
    terms.offersThread = bool(onReplyInThread);
    // Being mobile is not enough: without an anchor the dialog is used. This also makes the anchor
    // safe to dereference in the popover branch.
    terms.popover = anchor && container.read(platformCapabilitiesProvider).isMobile();
    const MessageActionList list = messageActionList(l10n, bubble, terms);

    // One view for each action in the same order, so a row index from either surface is valid for
    // `list.actions`.
    QList<PbxActionView> views;
    for (const PbxAction<BubbleAction> &action : list.actions)
        views.append(toPbxActionView(action));
    std::function<QWidget *(PbxRouteCloser)> header;
    if (list.reactions)
        header = messageReactionHeader(l10n, *bubble.message);
    PbxActionsResult chosen;
    if (terms.popover) {
        MessagePopoverContent content{views,     bubble.mine,  anchor->globalRect,
                                      list.note, anchor->view, header};
        chosen = co_await showMessagePopover(context, std::move(content));
    } else {
        PbxActionsExtras extras;
        extras.header = header;
        chosen = co_await showPbxActionsAt(context, views, extras);
    }
    if (!shown)
        co_return;
    // The pointer form of any_cast gives null when no header value was set or it has another type,
    // so only a real reaction pick enters here.
    if (const auto *kind = std::any_cast<ReactionKind>(&chosen.header)) {
        co_await toggleMessageReaction(shown, container, *bubble.message, *kind);
        co_return;
    }
    // A list closed without a row ends here. With five actions, rows 0 to 4 go on to carryOut.
    if (!chosen.row || *chosen.row < 0 || *chosen.row >= int(list.actions.size()))
        co_return;
    co_await carryOut(shown, container, bubble, list.actions.at(*chosen.row).value, composerKey,
                      onReplyInThread);
}

} // namespace halvestra
