/*
 * Wraps one network reply and turns its signals into calls of a sink and a single done callback.
 * takeHead() settles the status before takeBody() passes on any bytes, and finish() drains the
 * rest and reports the first error. Clearing m_reply marks the transfer as over, so later signals
 * find nothing to do.
 */
#include "updates/update_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

namespace halvestra {

UpdateFetch::UpdateFetch(QNetworkAccessManager &network, const QUrl &url,
                         std::chrono::milliseconds gap, const QList<QSslCertificate> &trusted,
                         Sink sink, Done done, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_sink(std::move(sink))
    , m_done(std::move(done))
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // The transfer time-out counts from the last moment data moved: connecting, the headers
    // and every gap between two pieces.
    request.setTransferTimeout(int(gap.count()));
    if (!trusted.isEmpty()) {
        // Starts from the default configuration, so the given certificates add to the system's
        // instead of replacing them.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(trusted);
        request.setSslConfiguration(tls);
    }
    m_reply = network.get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &UpdateFetch::takeHead);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateFetch::takeBody);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateFetch::finish);
}

UpdateFetch::~UpdateFetch()
{
    abort();
}

void UpdateFetch::abort()
{
    // Cleared first, and the signals disconnected before the reply's abort(), because that emits
    // finished() and would otherwise lead into finish().
    m_done = nullptr;
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void UpdateFetch::takeHead()
{
    if (m_headSeen || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // metaDataChanged can come before a status is known; m_headSeen stays false so that a later
    // call tries again.
    if (!status.isValid())
        return;
    m_headSeen = true;
    m_statusOk = status.toInt() == 200;
}

void UpdateFetch::takeBody()
{
    takeHead();
    if (!m_reply || !m_reply->isOpen())
        return;
    const QByteArray piece = m_reply->readAll();
    // Anything but a 200 is drained and thrown away.
    if (!m_statusOk || m_error || piece.isEmpty())
        return;
    try {
        m_sink(piece);
    } catch (const UpdateError &error) {
        // Recorded before the abort, which can run finish() at once; finish() then reports the
        // sink's error and not the cancellation it caused.
        m_error = error;
        m_reply->abort();
    }
}

void UpdateFetch::finish()
{
    if (!m_reply)
        return;
    // Takes bytes that no readyRead has delivered yet, and the status if it was not seen so far.
    takeBody();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    // A 404 already counts as a reply error. An unfollowed 302 does not, and is caught by the
    // status test that follows.
    if (!m_error && reply->error() != QNetworkReply::NoError)
        m_error = UpdateError(UpdateError::Kind::http, reply->errorString());
    else if (!m_error && !m_statusOk)
        m_error = UpdateError(UpdateError::Kind::http,
                              QStringLiteral("Update request failed: ") + m_url.toString());
    // Moved out before the call, so done runs at most once.
    if (auto done = std::exchange(m_done, nullptr))
        done(m_error);
}

} // namespace halvestra
