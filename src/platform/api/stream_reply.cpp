#include "platform/api/stream_reply.h"

#include <QCoreApplication>
#include <QList>
#include <QNetworkRequest>

#include <atomic>

namespace halvestra {

namespace detail {

namespace {

// The watches of this thread's requests, from their start until their owner drops them. The list
// is never destroyed: a watch held by a static object is dropped after thread-local objects go.
QList<StreamReply *> &liveWatches()
{
    thread_local auto *const watches = new QList<StreamReply *>;
    return *watches;
}

std::atomic<bool> endAtExitAdded = false;

void endAtExit()
{
    endTransfersInFlight();
    // Armed again only now, so a coroutine that answers its cancel with a new request cannot keep
    // the application's end going; an application object made later ends its own requests.
    endAtExitAdded = false;
}

} // namespace

void endTransfersInFlight()
{
    // Ending one request may free the watches of others; requests started meanwhile stay.
    QList<QPointer<StreamReply>> watches;
    for (StreamReply *watch : std::as_const(liveWatches()))
        watches.append(watch);
    for (const QPointer<StreamReply> &watch : std::as_const(watches)) {
        if (watch)
            watch->end();
    }
}

StreamReply::StreamReply(QNetworkReply *networkReply, std::optional<CancelToken> token,
                         std::chrono::milliseconds connectTimeout)
    : reply(networkReply)
    , m_token(std::move(token))
{
    liveWatches().append(this);
    if (!endAtExitAdded.exchange(true))
        qAddPostRoutine(endAtExit);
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
        clientGone = true;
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
    liveWatches().removeOne(this);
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
    if (!m_waiter || m_resumePosted)
        return;
    m_resumePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_resumePosted = false;
            resumeWaiter();
        },
        Qt::QueuedConnection);
}

void StreamReply::resumeWaiter()
{
    // The waiter is kept until it runs, so end() still finds one whose resume is only posted.
    // The resumed coroutine may free this object.
    if (const std::coroutine_handle<> handle = std::exchange(m_waiter, {}))
        handle.resume();
}

void StreamReply::end()
{
    if (!finished) {
        canceled = true;
        m_connectTimer.stop();
        if (reply)
            reply->abort();
        finished = true;
    }
    resumeWaiter();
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
