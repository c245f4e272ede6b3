/*
 * Plays the server side of an agent's queue state over four routes that share the public members.
 * A command or a pause change must name the current versions; if it does, it edits the state and
 * ends in changed(), which raises stateVersion and restarts the runtime script. That answer and
 * each later state read take one step of the script, so a client sees the runtime status move on
 * as it polls. A set fault answers its route before any of this happens.
 */
#include "support/fake_pbx/fake_pbx_queues.h"

FakePbxQueues::FakePbxQueues(FakePbx &pbx, std::function<QDateTime()> deviceNow)
    : m_pbx(pbx)
    , m_deviceNow(deviceNow ? std::move(deviceNow) : [] { return QDateTime::currentDateTimeUtc(); })
{
    FakeHttpServer &server = pbx.server();
    server.route("GET", "/api/v1/mobile/queues", pbx.signedIn([this](const HttpRequest &) {
        // The fault comes before advanceScript, so a failed read uses up no script step and the
        // next good read still shows the status that was due.
        if (stateFault)
            return *stateFault;
        advanceScript();
        return HttpResponse::json(snapshot());
    }));
    server.route("POST", "/api/v1/mobile/queues/commands",
                 pbx.signedIn([this](const HttpRequest &request) {
                     // A faulted command leaves the queues, stateVersion and the script untouched,
                     // as if it had never been applied.
                     if (commandFault)
                         return *commandFault;
                     return applyCommand(request.json().toObject());
                 }));
    server.route("PUT", "/api/v1/mobile/queues/pause",
                 pbx.signedIn([this](const HttpRequest &request) {
                     if (pauseFault)
                         return *pauseFault;
                     return applyPause(request.json().toObject());
                 }));
    server.route("GET", "/api/v1/mobile/queues/statistics/today",
                 pbx.signedIn([this](const HttpRequest &) {
                     return todayFault ? *todayFault : HttpResponse::json(today);
                 }));
}

// Derived from the device clock on each call, so both clocks advance together at a fixed distance:
// with the default clockBehind, a device at 12:00 sees 11:50 here.
QDateTime FakePbxQueues::pbxNow() const
{
    return m_deviceNow().addMSecs(-clockBehind.count());
}

QString FakePbxQueues::wireTime(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Reads the state without advancing the script, so a test may call it freely. "observedAt" is
// taken at the moment of the call and differs between snapshots of an otherwise unchanged state.
QJsonObject FakePbxQueues::snapshot() const
{
    QJsonObject object{{QStringLiteral("stateVersion"), stateVersion},
                       {QStringLiteral("configurationVersion"), configurationVersion},
                       {QStringLiteral("queues"), queues},
                       {QStringLiteral("waiting"), waiting},
                       {QStringLiteral("pause"), pause},
                       {QStringLiteral("wrapUpUntil"), wrapUpUntil},
                       {QStringLiteral("pauseReasons"), pauseReasons},
                       {QStringLiteral("observedAt"), wireTime(pbxNow())}};
    // Undefined means that the key is absent, whereas Null would be sent as an explicit null.
    if (!runtimeStatus.isUndefined())
        object.insert(QStringLiteral("runtimeStatus"), runtimeStatus);
    if (!waitingAvailable.isUndefined())
        object.insert(QStringLiteral("waitingAvailable"), waitingAvailable);
    return object;
}

std::optional<HttpResponse> FakePbxQueues::staleVersions(const QJsonObject &body) const
{
    // Both versions have to match. A missing or non-integer state version reads as -1, which
    // cannot equal a counter that grows from 1, so such a body gets the 409 too. With stateVersion
    // at 4, a body that expects 3 is refused and changes nothing.
    if (body.value(QStringLiteral("expectedStateVersion")).toInteger(-1) == stateVersion &&
        body.value(QStringLiteral("expectedConfigurationVersion")).toString() ==
            configurationVersion)
        return std::nullopt;
    return HttpResponse::error(409, QStringLiteral("QUEUE_STATE_CHANGED"),
                               QStringLiteral("The queue state changed."));
}

HttpResponse FakePbxQueues::applyCommand(const QJsonObject &body)
{
    if (auto stale = staleVersions(body))
        return *stale;
    const QString kind = body.value(QStringLiteral("kind")).toString();
    const QString queueId = body.value(QStringLiteral("queueId")).toString();
    for (qsizetype i = 0; i < queues.size(); ++i) {
        // Array elements come out as copies, so the edited entry has to be written back with
        // replace below.
        QJsonObject entry = queues.at(i).toObject();
        // Queues in "fixed" mode keep their login state, even under "login-all" and "logout-all"
        // or when "set-queue" names them.
        if (entry.value(QStringLiteral("mode")) == QStringLiteral("fixed"))
            continue;
        if (kind == u"login-all" || kind == u"logout-all")
            entry.insert(QStringLiteral("loggedIn"), kind == u"login-all");
        else if (kind == u"set-queue" && entry.value(QStringLiteral("id")) == queueId)
            entry.insert(QStringLiteral("loggedIn"),
                         body.value(QStringLiteral("loggedIn")).toBool());
        queues.replace(i, entry);
    }
    // Reached for an unknown kind or queueId as well: no entry changes then, but the version still
    // goes up.
    return changed();
}

HttpResponse FakePbxQueues::applyPause(const QJsonObject &body)
{
    if (auto stale = staleVersions(body))
        return *stale;
    const QJsonValue reasonId = body.value(QStringLiteral("reasonId"));
    // A string reasonId starts a pause or replaces the running one with a new "since"; null, a
    // missing key or another type ends it.
    if (reasonId.isString()) {
        // The label stays null when no configured reason has this id; the pause is set all the
        // same.
        QJsonValue label = QJsonValue::Null;
        for (const QJsonValue &reason : pauseReasons)
            if (reason.toObject().value(QStringLiteral("id")) == reasonId)
                label = reason.toObject().value(QStringLiteral("label"));
        pause = QJsonObject{{QStringLiteral("reasonId"), reasonId},
                            {QStringLiteral("reasonLabel"), label},
                            {QStringLiteral("since"), wireTime(pbxNow())}};
    } else {
        pause = QJsonValue::Null;
    }
    return changed();
}

// Shared end of each accepted change. The order matters: the script is reloaded and its first
// status taken before the snapshot, so the answer already carries it. With a runtimeScript of
// "pending", "confirmed", the command answers "pending", the next state read "confirmed", and
// later reads stay there.
HttpResponse FakePbxQueues::changed()
{
    ++stateVersion;
    m_script = runtimeScript;
    advanceScript();
    return HttpResponse::json(snapshot());
}

// Works on m_script, the running copy, so runtimeScript stays whole for the next command. Before
// the first accepted change the copy is empty and runtimeStatus keeps what the test set.
void FakePbxQueues::advanceScript()
{
    if (!m_script.isEmpty())
        runtimeStatus = m_script.takeFirst();
}

QJsonObject FakePbxQueues::queue(const QString &id, const QString &name, const QString &number,
                                 bool loggedIn, const QString &mode)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("number"), number},
                       {QStringLiteral("mode"), mode},
                       {QStringLiteral("loggedIn"), loggedIn},
                       {QStringLiteral("paused"), false},
                       {QStringLiteral("waiting"), 0},
                       {QStringLiteral("longestWaitingSince"), QJsonValue::Null}};
}

QJsonObject FakePbxQueues::caller(const QString &queueId, const QJsonValue &number,
                                  const QDateTime &enteredAt, int position)
{
    return QJsonObject{{QStringLiteral("queueId"), queueId},
                       {QStringLiteral("callerNumber"), number},
                       {QStringLiteral("enteredAt"), wireTime(enteredAt)},
                       {QStringLiteral("position"), position}};
}

QJsonObject FakePbxQueues::reason(const QString &id, const QString &label,
                                  const QJsonValue &description)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("label"), label},
                       {QStringLiteral("description"), description}};
}

// The average is an integer division that drops the remainder, 100 seconds over 3 calls giving 33,
// and is 0 without answered calls to avoid dividing by zero.
QJsonObject FakePbxQueues::figures(int answered, int missed, int talkSeconds, int pauseCount,
                                   int pauseSeconds)
{
    return QJsonObject{
        {QStringLiteral("answeredCalls"), answered},
        {QStringLiteral("missedCalls"), missed},
        {QStringLiteral("totalTalkSeconds"), talkSeconds},
        {QStringLiteral("averageTalkSeconds"), answered ? talkSeconds / answered : 0},
        {QStringLiteral("averageWaitSeconds"), 21},
        {QStringLiteral("pauseCount"), pauseCount},
        {QStringLiteral("pauseSeconds"), pauseSeconds},
        {QStringLiteral("sourceAvailable"), true},
    };
}
