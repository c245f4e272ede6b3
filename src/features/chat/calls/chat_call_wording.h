#pragma once

#include "features/chat/calls/call_timeline.h"
#include "features/history/history_call.h"

#include <QString>

#include <optional>

namespace halvestra {

class AppLocalizations;

// The card title of a group of calls: its missed count, else the latest call's direction.
QString chatCallTitle(const AppLocalizations &l10n, const CallGroup &group);
// The talk time of an answered call, why an outgoing call did not connect; none for an
// unanswered incoming call.
std::optional<QString> chatCallOutcome(const AppLocalizations &l10n, const HistoryCall &call);
QString chatCallDuration(const AppLocalizations &l10n, qint64 seconds);
// The conversation list's line when a call is the conversation's latest activity.
QString chatCallPreview(const AppLocalizations &l10n, const HistoryCall &call);
QString chatMissedCallsLabel(const AppLocalizations &l10n, qint64 count);
// The chat badge's spoken and shown sum: unread messages, then missed calls; empty for none.
QString chatUnreadLabel(const AppLocalizations &l10n, qint64 messages, qint64 calls);

} // namespace halvestra
