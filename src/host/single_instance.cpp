#include "host/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace halvestra {

namespace {
const QByteArray reopenMessage = QByteArrayLiteral("reopen");
const QByteArray quietMessage = QByteArrayLiteral("started");
// Followed by the link, percent-encoded so that it stays on one line.
const QByteArray linkMessage = QByteArrayLiteral("link ");
} // namespace

QString SingleInstance::defaultSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/halvestra.socket");
}

bool SingleInstance::notifyRunning(const QString &socketPath, const Request &request)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(1000))
        return false;
    QByteArray message;
    for (const QString &link : request.links)
        message += linkMessage + QUrl::toPercentEncoding(link) + '\n';
    if (request.links.isEmpty())
        message = (request.reopen ? reopenMessage : quietMessage) + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(1000))
        return false;
    socket.disconnectFromServer();
    return true;
}

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        // Nobody answered on it (notifyRunning came first), so it was left by a crash.
        QLocalServer::removeServer(socketPath);
        m_server->listen(socketPath);
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            socket->setReadBufferSize(maxLineBytes + 1);
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
            QTimer::singleShot(stalledClientMs, socket, [socket] { socket->abort(); });
        }
    });
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isListening() const
{
    return m_server->isListening();
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    // The read buffer holds at most one line and its end, so a line read here is whole.
    while (socket->canReadLine())
        handleLine(socket->readLine().chopped(1));
    if (socket->bytesAvailable() > maxLineBytes) {
        // No line end in sight: take the cut line and drop the client.
        handleLine(socket->read(maxLineBytes));
        socket->abort();
    }
}

void SingleInstance::handleLine(const QByteArray &line)
{
    if (line == reopenMessage) {
        Q_EMIT reopenRequested();
    } else if (line.startsWith(linkMessage)) {
        Q_EMIT linkReceived(QUrl::fromPercentEncoding(line.mid(linkMessage.size())));
    }
}

} // namespace halvestra
