#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// The test's handle on the recording notification server (a process of its own on the
// desktop session's bus): what was called, and the user's actions on its notifications.
class RecordingNotificationServer
{
public:
    ~RecordingNotificationServer();

    // Starts the server on the bus of `environment`; true once it owns the notifications name.
    bool start(const QProcessEnvironment &environment);
    void stop();

    // Every recorded call so far, in order ({"call": "Notify", ...}).
    QList<QJsonObject> calls(const QString &name = QString());
    // The user clicks an action (the key the notification was posted with) or dismisses it.
    void invoke(uint id, const QString &actionKey);
    void dismiss(uint id);
    // Keeps back the answers to Notify until release().
    void hold();
    void release();

private:
    void command(const QByteArray &line);
    void drain();

    QProcess m_process;
    QList<QJsonObject> m_calls;
    QList<QByteArray> m_acknowledged;
};

// The path of the server program in the build tree.
QString recordingNotificationServerProgram();
