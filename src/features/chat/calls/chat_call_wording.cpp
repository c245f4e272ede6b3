#include "features/chat/calls/chat_call_wording.h"

#include "l10n/app_localizations.h"

namespace halvestra {

QString chatMissedCallsLabel(const AppLocalizations &l10n, qint64 count)
{
    return count == 1 ? l10n.chatMissedCall() : l10n.chatCallMissedCount(double(count));
}

QString chatCallTitle(const AppLocalizations &l10n, const CallGroup &group)
{
    if (group.missed())
        return chatMissedCallsLabel(l10n, group.calls.size());
    return group.latest().flow == CallFlow::incoming ? l10n.chatIncomingCall()
                                                     : l10n.chatOutgoingCall();
}

QString chatCallDuration(const AppLocalizations &l10n, qint64 seconds)
{
    if (seconds < 60)
        return l10n.chatCallSeconds(seconds);
    return l10n.chatCallMinutesSeconds(seconds / 60, seconds % 60);
}

std::optional<QString> chatCallOutcome(const AppLocalizations &l10n, const HistoryCall &call)
{
    if (call.answered)
        return chatCallDuration(l10n, call.billableSeconds);
    if (call.flow == CallFlow::incoming)
        return std::nullopt;
    switch (call.outcome) {
    case CallOutcome::busy:
        return l10n.chatCallBusy();
    case CallOutcome::failed:
        return l10n.chatCallCouldNotConnect();
    case CallOutcome::answered:
    case CallOutcome::noAnswer:
        break;
    }
    return l10n.chatCallNoAnswer();
}

QString chatCallPreview(const AppLocalizations &l10n, const HistoryCall &call)
{
    if (call.missed())
        return l10n.chatMissedCall();
    if (!call.answered) {
        switch (call.outcome) {
        case CallOutcome::busy:
            return l10n.chatCallPreviewBusy();
        case CallOutcome::failed:
            return l10n.chatCallPreviewFailed();
        case CallOutcome::answered:
        case CallOutcome::noAnswer:
            break;
        }
        return l10n.chatCallPreviewNotAnswered();
    }
    const qint64 seconds = call.billableSeconds;
    if (seconds < 60)
        return l10n.chatCallPreviewTalked(l10n.chatCallSeconds(seconds));
    // Whole minutes, a half minute up (90 s reads "2 min"); seconds are never negative here.
    return l10n.chatCallPreviewTalked(l10n.chatCallMinutes((seconds + 30) / 60));
}

QString chatUnreadLabel(const AppLocalizations &l10n, qint64 messages, qint64 calls)
{
    QStringList parts;
    if (messages > 0)
        parts << l10n.chatUnreadMessages(double(messages));
    if (calls > 0)
        parts << chatMissedCallsLabel(l10n, calls);
    return parts.join(QStringLiteral(", "));
}

} // namespace halvestra
