#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class QJsonObject;
class QJsonValue;

namespace halvestra {

// Whether the PBX's telephony runtime has applied the agent's last change.
enum class QueueRuntimeStatus {
    notProjected,
    pending,
    waitingForActivation,
    confirmed,
    unavailable,
    failed,
    unverifiable,
};
QString toWire(QueueRuntimeStatus status);
// Any JSON value: absent, null, a non-text and an unknown text all give unverifiable.
QueueRuntimeStatus parseQueueRuntimeStatus(const QJsonValue &value);

enum class QueueCommandKind { loginAll, logoutAll, setQueue };
QString toWire(QueueCommandKind kind);

// One queue of the agent.
struct QueueEntry
{
    QString id;
    QString name;
    QString number;
    // A permanent member set by the administrator, who cannot log in or out.
    bool fixed = false;
    bool loggedIn = false;
    qint64 waiting = 0;
    std::optional<QDateTime> longestWaitingSince;

    static QueueEntry fromJson(const QJsonObject &json);
    bool operator==(const QueueEntry &) const = default;
};

// A caller waiting in one of the agent's queues; no number when it is hidden.
struct WaitingCaller
{
    QString queueId;
    std::optional<QString> callerNumber;
    QDateTime enteredAt;
    qint64 position = 0;

    static WaitingCaller fromJson(const QJsonObject &json);
    bool operator==(const WaitingCaller &) const = default;
};

// A break reason the administrator defined.
struct PauseReason
{
    QString id;
    QString label;
    std::optional<QString> description;

    static PauseReason fromJson(const QJsonObject &json);
    bool operator==(const PauseReason &) const = default;
};

// The agent's current break.
struct QueuePause
{
    std::optional<QString> reasonLabel;
    std::optional<QDateTime> since;

    static QueuePause fromJson(const QJsonObject &json);
    bool operator==(const QueuePause &) const = default;
};

// The agent's whole queue situation as one versioned snapshot; its times are on the PBX's clock.
struct QueueWork
{
    qint64 stateVersion = 0;
    QString configurationVersion;
    QueueRuntimeStatus runtimeStatus = QueueRuntimeStatus::unverifiable;
    QList<QueueEntry> queues;
    QList<WaitingCaller> waiting;
    std::optional<QueuePause> pause;
    std::optional<QDateTime> wrapUpUntil;
    QList<PauseReason> pauseReasons;
    bool waitingAvailable = true;
    QDateTime observedAt;

    // Throws FormatException for anything that breaks the snapshot's form; one bad queue,
    // caller or reason fails the whole snapshot.
    static QueueWork fromJson(const QJsonValue &json);
    // Queues that can ring the agent: fixed ones and those logged in.
    int activeQueues() const;
    const QueueEntry *queueById(const QString &id) const;
    bool operator==(const QueueWork &) const = default;
};

// The agent's own queue figures since midnight.
struct QueueToday
{
    qint64 answeredCalls = 0;
    qint64 missedCalls = 0;
    qint64 totalTalkSeconds = 0;
    qint64 averageTalkSeconds = 0;
    qint64 averageWaitSeconds = 0;
    qint64 pauseCount = 0;
    qint64 pauseSeconds = 0;
    // False when the PBX cannot report the figures.
    bool sourceAvailable = true;

    static QueueToday fromJson(const QJsonValue &json);
    bool operator==(const QueueToday &) const = default;
};

} // namespace halvestra
