#pragma once

#include "runtime/clock/chat_time.h"

#include <QList>
#include <QString>

#include <optional>

class QJsonObject;
class QJsonValue;

namespace halvestra {

class OrderedJsonObject;

// The call seen from the user's side; derived from the direction texts, it has no wire text.
enum class CallFlow { incoming, outgoing, internal };

enum class CallOutcome { answered, noAnswer, busy, failed };

// "answered", "no_answer", "busy", "failed".
QString dispositionOf(CallOutcome outcome);
// Any disposition the PBX may add later (or none at all) counts as failed.
CallOutcome parseDisposition(const QJsonValue &disposition);

// One call of the PBX's history of the user's number; the same record is stored by the chat
// cache, so it is written back with the wire texts it was read from.
struct HistoryCall
{
    QString id;
    CallFlow flow = CallFlow::internal;
    bool answered = false;
    QString counterparty; // empty when the PBX gave no number
    // The other party's name; read from the wire only for outgoing and internal calls.
    std::optional<QString> destinationName;
    ChatTime startedAt;
    qint64 billableSeconds = 0;
    QString direction;
    std::optional<QString> personDirection;
    CallOutcome outcome = CallOutcome::failed;

    // Throws FormatException when a required key is missing or a key has the wrong type.
    static HistoryCall fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
    HistoryCall withName(std::optional<QString> name) const;

    // An incoming call nobody answered.
    bool missed() const { return flow == CallFlow::incoming && !answered; }

    bool operator==(const HistoryCall &) const = default;
};

// One page of the history query.
struct HistoryPage
{
    QList<HistoryCall> items; // in the PBX's order
    qint64 total = 0;         // every call of the query, not only this page
    bool sourceAvailable = true;

    // Throws FormatException for anything but an object with an array of valid records.
    static HistoryPage fromJson(const QJsonValue &json);

    bool operator==(const HistoryPage &) const = default;
};

} // namespace halvestra
