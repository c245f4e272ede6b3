#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace halvestra {

// One running Halvestra per user session. A second start hands its wish to the running one
// (bring the window back) and ends, as reopening the app does on a desktop with a dock.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The socket in the user's runtime folder.
    static QString defaultSocketPath();
    // True when another instance runs and took the message; `reopen` asks it to show its window.
    static bool notifyRunning(const QString &socketPath, bool reopen);

    explicit SingleInstance(const QString &socketPath, QObject *parent = nullptr);
    ~SingleInstance() override;
    bool isListening() const;

Q_SIGNALS:
    void reopenRequested();

private:
    QLocalServer *m_server;
};

} // namespace halvestra
