/*
 * Drives a helper program that plays the notification server, over its standard input and output.
 * Commands go out as text lines; what comes back is sorted by drain() into JSON records of calls
 * and plain acknowledgements. There is no reader in the background, so every method that needs
 * fresh output drains first.
 */
#include "support/desktop_session/recording_notification_server.h"

#include "support/wait_until.h"

#include <QJsonDocument>

RecordingNotificationServer::~RecordingNotificationServer()
{
    stop();
}

QString recordingNotificationServerProgram()
{
    return QStringLiteral(HALVESTRA_BINARY_DIR "/tests/support/recording_notification_server");
}

bool RecordingNotificationServer::start(const QProcessEnvironment &environment)
{
    m_calls.clear();
    m_acknowledged.clear();
    m_process.setProcessEnvironment(environment);
    // Error output goes straight to the test's own, and never mixes with the lines parsed here.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(recordingNotificationServerProgram(), {});
    if (!m_process.waitForStarted(5000))
        return false;
    return waitUntil(
        [&] {
            drain();
            return m_acknowledged.contains("ready");
        },
        std::chrono::seconds(10));
}

void RecordingNotificationServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing its input comes first; killing is for a helper still running after 3 seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

void RecordingNotificationServer::drain()
{
    // Takes whole lines only; a half-received one waits for the next call.
    while (m_process.canReadLine()) {
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith('{'))
            m_calls.append(QJsonDocument::fromJson(line).object());
        else
            m_acknowledged.append(line);
    }
}

QList<QJsonObject> RecordingNotificationServer::calls(const QString &name)
{
    drain();
    QList<QJsonObject> chosen;
    for (const QJsonObject &call : m_calls) {
        // An empty name selects every call, in the order received.
        if (name.isEmpty() || call.value(QStringLiteral("call")).toString() == name)
            chosen.append(call);
    }
    return chosen;
}

void RecordingNotificationServer::command(const QByteArray &line)
{
    m_process.write(line + '\n');
    // Acknowledged once the server has acted, so the test's next step sees the effect.
    const QByteArray done = "done " + line;
    // For dismiss(7) the line is "dismiss 7" and the answer waited for is "done dismiss 7".
    waitUntil([&] {
        drain();
        return m_acknowledged.contains(done);
    });
    // Used up here, or the same command sent again would match the old answer and return too
    // early.
    m_acknowledged.removeOne(done);
}

void RecordingNotificationServer::invoke(uint id, const QString &actionKey)
{
    command("invoke " + QByteArray::number(id) + ' ' + actionKey.toUtf8());
}

void RecordingNotificationServer::dismiss(uint id)
{
    command("dismiss " + QByteArray::number(id));
}

void RecordingNotificationServer::hold()
{
    command("hold");
}

void RecordingNotificationServer::release()
{
    command("release");
}
