#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace halvestra {

// One running Halvestra per user session. A second start hands its wish to the running one
// and ends: bring the window back (as reopening the app does on a desktop with a dock), only
// note the start ("--background"), or pass on the links it was opened with.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The longest message line read; a longer link is cut there (and still reads as too long).
    static constexpr qsizetype maxLineBytes = 64 * 1024;
    // A client that has not finished its message by then is dropped.
    static constexpr int stalledClientMs = 5000;

    struct Request
    {
        bool reopen = true;
        QStringList links; // when given, the running instance decides what to show
    };

    // The socket in the user's runtime folder.
    static QString defaultSocketPath();
    // True when another instance runs and took the request.
    static bool notifyRunning(const QString &socketPath, const Request &request);

    explicit SingleInstance(const QString &socketPath, QObject *parent = nullptr);
    ~SingleInstance() override;
    bool isListening() const;

Q_SIGNALS:
    void reopenRequested();
    void linkReceived(const QString &link);

private:
    void readFrom(QLocalSocket *socket);
    void handleLine(const QByteArray &line);

    QLocalServer *m_server;
};

} // namespace halvestra
