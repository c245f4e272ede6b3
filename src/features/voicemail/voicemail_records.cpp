/*
 * Turns the PBX's JSON into typed records and makes changed copies of them.
 * VoicemailList::fromJson() reads both arrays, and each element goes through its record's own
 * fromJson(); the first missing or mistyped required value throws, so a list is read whole or not
 * at all. The records are plain values: withHeard(), replacing() and without() leave the original
 * as it is, and the caller puts the result in its place.
 */
#include "features/voicemail/voicemail_records.h"

#include "runtime/format_exception.h"
#include "runtime/json/json_fields.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace halvestra {

namespace {

// The two-argument arg() fills both places in one pass, so a percent sign in the first text is not
// taken for a place marker.
[[noreturn]] void wrongType(const QString &what, const QString &key)
{
    throw FormatException(QStringLiteral("Expected %1 at \"%2\".").arg(what, key));
}

double requireNumber(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        wrongType(QStringLiteral("a number"), key);
    return value.toDouble();
}

QDateTime requireTimestamp(const QJsonObject &object, const QString &key)
{
    // Qt reads a text without a zone or offset as local time.
    const QDateTime time = QDateTime::fromString(requireString(object, key), Qt::ISODateWithMs);
    if (!time.isValid())
        wrongType(QStringLiteral("an ISO-8601 time"), key);
    return time;
}

// Absent or null gives the fallback; any other type than a boolean fails.
bool optionalBool(const QJsonObject &object, const QString &key, bool fallback)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isBool())
        wrongType(QStringLiteral("a boolean"), key);
    return value.toBool();
}

template<typename Record>
QList<Record> readArray(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        wrongType(QStringLiteral("an array"), key);
    QList<Record> records;
    for (const QJsonValue &element : value.toArray())
        records.append(Record::fromJson(requireJsonObject(element)));
    return records;
}

} // namespace

VoicemailMessage VoicemailMessage::withHeard(bool value) const
{
    VoicemailMessage copy = *this;
    copy.heard = value;
    return copy;
}

VoicemailMessage VoicemailMessage::fromJson(const QJsonObject &json)
{
    VoicemailMessage message;
    message.id = requireString(json, QStringLiteral("id"));
    message.mailboxId = requireString(json, QStringLiteral("mailboxId"));
    message.callerName = optionalString(json, QStringLiteral("callerName"));
    message.callerNumber = optionalString(json, QStringLiteral("callerNumber"));
    message.createdAt = requireTimestamp(json, QStringLiteral("createdAt"));
    const double duration = requireNumber(json, QStringLiteral("durationSeconds"));
    // Truncated toward zero; a value beyond what an int holds is no duration at all.
    if (!std::isfinite(duration) || std::abs(duration) > 2147483647.0)
        wrongType(QStringLiteral("a duration"), QStringLiteral("durationSeconds"));
    // The range check has to come first, as converting a double that an int cannot hold is
    // undefined. 12.9 becomes 12 and -3.7 becomes -3: negative durations are not refused here.
    message.durationSeconds = int(std::trunc(duration));
    message.heard = requireBool(json, QStringLiteral("heard"));
    message.actionsAvailable = optionalBool(json, QStringLiteral("actionsAvailable"), true);
    return message;
}

VoicemailMailbox VoicemailMailbox::fromJson(const QJsonObject &json)
{
    VoicemailMailbox mailbox;
    mailbox.id = requireString(json, QStringLiteral("id"));
    mailbox.label = requireString(json, QStringLiteral("label"));
    mailbox.number = optionalString(json, QStringLiteral("number"));
    mailbox.own = requireBool(json, QStringLiteral("own"));
    mailbox.shared = requireBool(json, QStringLiteral("shared"));
    // Called only for the exception: a mailbox without numeric counts fails the whole list.
    requireNumber(json, QStringLiteral("unread"));
    requireNumber(json, QStringLiteral("total"));
    mailbox.unavailable = optionalBool(json, QStringLiteral("unavailable"), false);
    return mailbox;
}

VoicemailList VoicemailList::fromJson(const QJsonValue &json)
{
    const QJsonObject object = requireJsonObject(json);
    VoicemailList list;
    list.mailboxes = readArray<VoicemailMailbox>(object, QStringLiteral("mailboxes"));
    list.items = readArray<VoicemailMessage>(object, QStringLiteral("items"));
    // An absent value leaves the field empty; a text that is no valid time fails the list instead
    // of dropping the limit unnoticed.
    if (optionalString(object, QStringLiteral("contentFrom")))
        list.contentFrom = requireTimestamp(object, QStringLiteral("contentFrom"));
    return list;
}

// An id that is not in the list changes nothing and adds no item, so a message removed meanwhile
// does not come back.
VoicemailList VoicemailList::replacing(const VoicemailMessage &message) const
{
    VoicemailList next = *this;
    for (VoicemailMessage &item : next.items) {
        if (item.id == message.id)
            item = message;
    }
    return next;
}

VoicemailList VoicemailList::without(const QString &messageId) const
{
    VoicemailList next = *this;
    next.items.removeIf([&](const VoicemailMessage &item) { return item.id == messageId; });
    return next;
}

bool VoicemailList::hasMailbox(const QString &mailboxId) const
{
    return mailbox(mailboxId) != nullptr;
}

// The pointer leads into this list's own storage, so it must not outlive the list or a change to
// its mailboxes. An unknown id gives null.
const VoicemailMailbox *VoicemailList::mailbox(const QString &mailboxId) const
{
    for (const VoicemailMailbox &box : mailboxes) {
        if (box.id == mailboxId)
            return &box;
    }
    return nullptr;
}

} // namespace halvestra
