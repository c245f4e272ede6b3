#pragma once

#include "support/fake_pbx/fake_pbx.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// The agent's queue work of a FakePbx: one versioned queue state that the commands and the
// break change, with the runtime's confirmation played from a script, and today's figures.
class FakePbxQueues
{
public:
    // deviceNow: the device clock the PBX's own clock runs behind.
    explicit FakePbxQueues(FakePbx &pbx, std::function<QDateTime()> deviceNow = {});

    // The state as "/v1/mobile/queues" sends it. An undefined runtimeStatus or waitingAvailable
    // leaves the key out.
    qint64 stateVersion = 1;
    QString configurationVersion = QStringLiteral("cfg-1");
    QJsonValue runtimeStatus = QStringLiteral("confirmed");
    QJsonArray queues;
    QJsonArray waiting;
    QJsonValue pause = QJsonValue::Null;
    QJsonValue wrapUpUntil = QJsonValue::Null;
    QJsonArray pauseReasons;
    QJsonValue waitingAvailable = QJsonValue::Undefined;
    // The PBX's clock ("observedAt") runs this far behind the device clock.
    std::chrono::milliseconds clockBehind = std::chrono::minutes(10);

    // The runtime statuses after a command: the answer carries the first, each later state
    // read the next one, the last one stays.
    QStringList runtimeScript{QStringLiteral("confirmed")};

    // "/v1/mobile/queues/statistics/today".
    QJsonObject today;

    // Set to answer a route with something else (an error, silence, a dropped connection).
    std::optional<HttpResponse> stateFault;
    std::optional<HttpResponse> commandFault;
    std::optional<HttpResponse> pauseFault;
    std::optional<HttpResponse> todayFault;

    // The PBX's clock now.
    QDateTime pbxNow() const;
    QJsonObject snapshot() const;

    static QJsonObject queue(const QString &id, const QString &name, const QString &number,
                             bool loggedIn, const QString &mode = QStringLiteral("dynamic"));
    static QJsonObject caller(const QString &queueId, const QJsonValue &number,
                              const QDateTime &enteredAt, int position);
    static QJsonObject reason(const QString &id, const QString &label,
                              const QJsonValue &description = QJsonValue::Null);
    static QJsonObject figures(int answered, int missed, int talkSeconds, int pauseCount,
                               int pauseSeconds);
    static QString wireTime(const QDateTime &time);

private:
    HttpResponse applyCommand(const QJsonObject &body);
    HttpResponse applyPause(const QJsonObject &body);
    // 409 unless the body's versions are the current ones.
    std::optional<HttpResponse> staleVersions(const QJsonObject &body) const;
    HttpResponse changed();
    void advanceScript();

    FakePbx &m_pbx;
    std::function<QDateTime()> m_deviceNow;
    QStringList m_script;
};
