/*
 * Reads the PBX's queue answers into plain records and writes the enum values back as wire text.
 * The two top-level readers, for the whole snapshot and for today's figures, take any JSON value
 * and narrow it to an object first; the snapshot reader then hands each list element to the reader
 * of its own record. Required fields fail the read, while a few fields fall back to a default, so
 * the callers get either a complete record or an exception.
 */
#include "features/queues/queue_work.h"

#include "runtime/json/json_fields.h"
#include "runtime/json/record_json.h"

#include <QJsonObject>
#include <QJsonValue>

#include <array>
#include <utility>

namespace halvestra {

// The typed readers of the chat records serve here too: a required key that is absent, null or
// mistyped fails the record, absent and null optional keys read as none.
using namespace recordjson;

namespace {

// Both directions use this one table, so a status added to the enum needs a row here: without it
// toWire gives an empty text and the parser gives unverifiable.
constexpr std::array<std::pair<QueueRuntimeStatus, const char16_t *>, 7> runtimeWire{{
    {QueueRuntimeStatus::notProjected, u"not-projected"},
    {QueueRuntimeStatus::pending, u"pending"},
    {QueueRuntimeStatus::waitingForActivation, u"waiting-for-activation"},
    {QueueRuntimeStatus::confirmed, u"confirmed"},
    {QueueRuntimeStatus::unavailable, u"unavailable"},
    {QueueRuntimeStatus::failed, u"failed"},
    {QueueRuntimeStatus::unverifiable, u"unverifiable"},
}};

QDateTime requiredDateTime(const QJsonObject &json, const char *key)
{
    return requiredTime(json, key).toDateTime();
}

// Keeps a missing time as none instead of an invalid QDateTime, so callers can test for presence
// alone.
std::optional<QDateTime> optionalDateTime(const QJsonObject &json, const char *key)
{
    if (const auto time = strictOptionalTime(json, key))
        return time->toDateTime();
    return std::nullopt;
}

} // namespace

QString toWire(QueueRuntimeStatus status)
{
    for (const auto &[value, wire] : runtimeWire)
        if (value == status)
            return QString::fromUtf16(wire);
    return {};
}

// The match is exact, including case. An unknown status does not throw, so a new status text on
// the PBX's side leaves the rest of the snapshot readable.
QueueRuntimeStatus parseQueueRuntimeStatus(const QJsonValue &value)
{
    if (value.isString()) {
        for (const auto &[status, wire] : runtimeWire)
            if (value.toString() == QStringView(wire))
                return status;
    }
    return QueueRuntimeStatus::unverifiable;
}

QString toWire(QueueCommandKind kind)
{
    // The switch has no default, which lets the compiler warn about a kind without a case; the
    // empty text after it is reached only by a value outside the enum.
    switch (kind) {
    case QueueCommandKind::loginAll:
        return QStringLiteral("login-all");
    case QueueCommandKind::logoutAll:
        return QStringLiteral("logout-all");
    case QueueCommandKind::setQueue:
        return QStringLiteral("set-queue");
    }
    return {};
}

QueueEntry QueueEntry::fromJson(const QJsonObject &json)
{
    QueueEntry entry;
    entry.id = requiredString(json, "id");
    entry.name = requiredString(json, "name");
    entry.number = requiredString(json, "number");
    // This read is lenient, unlike its neighbours: an absent mode, or one other than "fixed",
    // makes an ordinary queue and does not fail the record.
    entry.fixed = json.value(QStringLiteral("mode")) == QJsonValue(QStringLiteral("fixed"));
    entry.loggedIn = requireBool(json, QStringLiteral("loggedIn"));
    requireBool(json, QStringLiteral("paused")); // checked only: the break is the agent's
    entry.waiting = requiredInt(json, "waiting");
    entry.longestWaitingSince = optionalDateTime(json, "longestWaitingSince");
    return entry;
}

WaitingCaller WaitingCaller::fromJson(const QJsonObject &json)
{
    WaitingCaller caller;
    caller.queueId = requiredString(json, "queueId");
    caller.callerNumber = optionalString(json, "callerNumber");
    caller.enteredAt = requiredDateTime(json, "enteredAt");
    caller.position = requiredInt(json, "position");
    return caller;
}

PauseReason PauseReason::fromJson(const QJsonObject &json)
{
    PauseReason reason;
    reason.id = requiredString(json, "id");
    reason.label = requiredString(json, "label");
    reason.description = optionalString(json, "description");
    return reason;
}

QueuePause QueuePause::fromJson(const QJsonObject &json)
{
    QueuePause pause;
    optionalString(json, "reasonId"); // checked only
    pause.reasonLabel = optionalString(json, "reasonLabel");
    pause.since = optionalDateTime(json, "since");
    return pause;
}

// The snapshot is filled in a local and returned at the end, so an exception part way leaves the
// caller without a half-read one.
QueueWork QueueWork::fromJson(const QJsonValue &json)
{
    const QJsonObject object = objectOf(json);
    QueueWork work;
    work.stateVersion = requiredInt(object, "stateVersion");
    work.configurationVersion = requiredString(object, "configurationVersion");
    work.runtimeStatus = parseQueueRuntimeStatus(object.value(QStringLiteral("runtimeStatus")));
    optionalString(object, "runtimeErrorCode"); // checked only
    work.queues = listOf(requiredArray(object, "queues"), &QueueEntry::fromJson);
    work.waiting = listOf(requiredArray(object, "waiting"), &WaitingCaller::fromJson);
    // No pause object means that the agent is not on a break; a pause object without a reason or
    // start time still counts as one.
    if (const auto pause = optionalObject(object, "pause"))
        work.pause = QueuePause::fromJson(*pause);
    work.wrapUpUntil = optionalDateTime(object, "wrapUpUntil");
    work.pauseReasons = listOf(requiredArray(object, "pauseReasons"), &PauseReason::fromJson);
    // An absent flag counts as available, so only an explicit false marks the waiting figures as
    // missing.
    work.waitingAvailable = boolOr(object, "waitingAvailable", true);
    work.observedAt = requiredDateTime(object, "observedAt");
    return work;
}

// A fixed queue counts whatever its loggedIn says, and one that is both fixed and logged in counts
// once.
int QueueWork::activeQueues() const
{
    int active = 0;
    for (const QueueEntry &entry : queues)
        if (entry.fixed || entry.loggedIn)
            ++active;
    return active;
}

// The pointer leads into this snapshot's own list, so it must not be kept after the snapshot is
// replaced, changed or destroyed. Null means that no queue has the id.
const QueueEntry *QueueWork::queueById(const QString &id) const
{
    for (const QueueEntry &entry : queues)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

// The figures are required even when sourceAvailable is false; that flag alone tells zeros that
// were measured from zeros that mean nothing.
QueueToday QueueToday::fromJson(const QJsonValue &json)
{
    const QJsonObject object = objectOf(json);
    QueueToday today;
    today.answeredCalls = requiredInt(object, "answeredCalls");
    today.missedCalls = requiredInt(object, "missedCalls");
    today.totalTalkSeconds = requiredInt(object, "totalTalkSeconds");
    today.averageTalkSeconds = requiredInt(object, "averageTalkSeconds");
    today.averageWaitSeconds = requiredInt(object, "averageWaitSeconds");
    today.pauseCount = requiredInt(object, "pauseCount");
    today.pauseSeconds = requiredInt(object, "pauseSeconds");
    today.sourceAvailable = boolOr(object, "sourceAvailable", true);
    return today;
}

} // namespace halvestra
