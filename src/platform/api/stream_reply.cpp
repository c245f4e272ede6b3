#include "platform/api/stream_reply.h"

#include <QNetworkRequest>

namespace halvestra {

namespace detail {

StreamReply::StreamReply(QNetworkReply *networkReply, std::optional<CancelToken> token,
                         std::chrono::milliseconds connectTimeout)
    : reply(networkReply)
    , m_token(std::move(token))
{
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(connectTimeout);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        timedOut = true;
        if (reply)
            reply->abort();
    });
    connect(networkReply, &QNetworkReply::socketStartedConnecting, this,
            [this] { m_connectTimer.start(); });
    connect(networkReply, &QNetworkReply::encrypted, this, [this] { m_connectTimer.stop(); });
    connect(networkReply, &QNetworkReply::requestSent, this, [this] { m_connectTimer.stop(); });
    connect(networkReply, &QNetworkReply::sslErrors, this, [this] { tlsFailure = true; });
    connect(networkReply, &QNetworkReply::metaDataChanged, this, [this] {
        m_connectTimer.stop();
        headReceived = true;
        wake();
    });
    connect(networkReply, &QNetworkReply::readyRead, this, [this] { wake(); });
    connect(networkReply, &QNetworkReply::finished, this, [this] {
        m_connectTimer.stop();
        finished = true;
        wake();
    });
    // The client (and its manager) may go first; a vanished reply is a finished, failed one.
    connect(networkReply, &QObject::destroyed, this, [this] {
        finished = true;
        wake();
    });
    if (m_token) {
        m_cancelId = m_token->onCancel([this] {
            canceled = true;
            if (reply)
                reply->abort();
        });
    }
}

StreamReply::~StreamReply()
{
    if (m_token)
        m_token->removeCallback(m_cancelId);
    if (reply) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

void StreamReply::wake()
{
    if (!m_waiter)
        return;
    const std::coroutine_handle<> handle = std::exchange(m_waiter, {});
    QMetaObject::invokeMethod(
        this, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

bool StreamReply::hasStatus() const
{
    return reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

int StreamReply::statusCode() const
{
    return reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

QNetworkReply::NetworkError StreamReply::error() const
{
    return reply ? reply->error() : QNetworkReply::OperationCanceledError;
}

} // namespace detail

} // namespace halvestra
