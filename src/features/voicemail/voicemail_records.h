#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class QJsonValue;
class QJsonObject;

namespace halvestra {

// One recorded message of a mailbox, as the PBX lists it.
struct VoicemailMessage
{
    QString id;
    QString mailboxId;
    std::optional<QString> callerName;
    std::optional<QString> callerNumber; // none: a hidden number
    QDateTime createdAt;
    int durationSeconds = 0;
    bool heard = false;
    // False disables marking not heard and deleting in the views.
    bool actionsAvailable = true;

    VoicemailMessage withHeard(bool value) const;
    // Throws FormatException for a missing or mistyped required key.
    static VoicemailMessage fromJson(const QJsonObject &json);
    bool operator==(const VoicemailMessage &) const = default;
};

// A mailbox the user may read: the own one or a shared one. The PBX's unread and total counts
// are checked but not kept: counts always come from the messages.
struct VoicemailMailbox
{
    QString id;
    QString label;
    std::optional<QString> number;
    bool own = false;
    bool shared = false;
    // The PBX failed to read this mailbox just now.
    bool unavailable = false;

    static VoicemailMailbox fromJson(const QJsonObject &json);
    bool operator==(const VoicemailMailbox &) const = default;
};

// The answer of the list call, in the PBX's order.
struct VoicemailList
{
    QList<VoicemailMailbox> mailboxes;
    QList<VoicemailMessage> items;
    // Present when this device may only see messages from that moment on.
    std::optional<QDateTime> contentFrom;

    // The same list with the message of the same id swapped for the given one.
    VoicemailList replacing(const VoicemailMessage &message) const;
    VoicemailList without(const QString &messageId) const;
    bool hasMailbox(const QString &mailboxId) const;
    const VoicemailMailbox *mailbox(const QString &mailboxId) const;

    // Throws FormatException ("Expected a JSON object." for anything but an object).
    static VoicemailList fromJson(const QJsonValue &json);
    bool operator==(const VoicemailList &) const = default;
};

// Why the last load failed: no HTTP answer, HTTP 403, anything else.
enum class VoicemailProblem { offline, noAccess, failed };

} // namespace halvestra
