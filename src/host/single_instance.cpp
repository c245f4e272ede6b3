#include "host/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace halvestra {

namespace {
const QByteArray reopenMessage = QByteArrayLiteral("reopen\n");
const QByteArray quietMessage = QByteArrayLiteral("started\n");
} // namespace

QString SingleInstance::defaultSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/halvestra.socket");
}

bool SingleInstance::notifyRunning(const QString &socketPath, bool reopen)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(reopen ? reopenMessage : quietMessage);
    return socket.waitForBytesWritten(1000);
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
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                const QByteArray line = socket->readLine();
                socket->disconnectFromServer();
                if (line == reopenMessage)
                    Q_EMIT reopenRequested();
            });
        }
    });
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isListening() const
{
    return m_server->isListening();
}

} // namespace halvestra
