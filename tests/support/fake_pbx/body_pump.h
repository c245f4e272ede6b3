#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QTcpSocket;

// Writes an answer's body to its socket as the socket drains, and no faster than a rate when one
// is set: a body of a gigabyte never sits whole in memory, and a slow one arrives over seconds.
class BodyPump : public QObject
{
public:
    // The bytes come from memory, or from `file` starting at `offset`; `length` of them are sent.
    struct Source
    {
        QByteArray bytes;
        QString file;
        qint64 offset = 0;
        qint64 length = 0;
    };

    // Lives as long as the socket; `finished` runs once the last byte is queued on it.
    BodyPump(QTcpSocket *socket, const Source &source, qint64 bytesPerSecond,
             std::function<void()> finished);

private:
    void pump();
    QByteArray nextPiece(qint64 most);

    QTcpSocket *m_socket;
    QByteArray m_bytes;
    QFile m_file;
    qint64 m_at = 0;
    qint64 m_left = 0;
    qint64 m_bytesPerSecond = 0;
    qint64 m_allowance = 0;
    QTimer m_tick;
    std::function<void()> m_finished;
};
