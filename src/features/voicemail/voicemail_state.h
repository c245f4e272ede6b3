#pragma once

#include "features/voicemail/voicemail_records.h"

#include <QSet>

#include <optional>

namespace halvestra {

// What the voicemail views show: the last list, the mailbox filter, the locally deleted
// messages and whether the PBX refused the last change.
struct VoicemailState
{
    std::optional<VoicemailList> list; // kept when a later load fails
    bool loading = false;
    std::optional<VoicemailProblem> problem; // why the last load failed
    std::optional<QString> mailboxId;        // the filter; none means all mailboxes
    QSet<QString> hidden;                    // deleted here, not yet confirmed by the PBX
    bool actionFailed = false;

    // The messages in list order that are not hidden and belong to the filter's mailbox.
    QList<VoicemailMessage> visible() const;
    // Messages not heard and not hidden, in the given mailbox or in all; ignores the filter.
    int unreadIn(const std::optional<QString> &mailbox) const;
    int unread() const { return unreadIn(std::nullopt); }

    bool operator==(const VoicemailState &) const = default;
};

} // namespace halvestra
