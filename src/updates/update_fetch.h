#pragma once

#include "updates/update_error.h"

#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace halvestra {

// One GET of a feed or package: no redirect is followed, anything but 200 fails with "Update
// request failed", and the body arrives piece by piece with at most `gap` between two steps
// (connecting, the headers, two pieces). The sink may throw UpdateError to stop the transfer.
class UpdateFetch : public QObject
{
    Q_OBJECT
public:
    using Sink = std::function<void(const QByteArray &piece)>;
    using Done = std::function<void(std::optional<UpdateError> error)>;

    UpdateFetch(QNetworkAccessManager &network, const QUrl &url, std::chrono::milliseconds gap,
                const QList<QSslCertificate> &trusted, Sink sink, Done done,
                QObject *parent = nullptr);
    ~UpdateFetch() override;

    // Stops the transfer; `done` is not called any more.
    void abort();

private:
    void takeHead();
    void takeBody();
    void finish();

    QUrl m_url;
    QPointer<QNetworkReply> m_reply;
    Sink m_sink;
    Done m_done;
    bool m_statusOk = false;
    bool m_headSeen = false;
    std::optional<UpdateError> m_error;
};

} // namespace halvestra
