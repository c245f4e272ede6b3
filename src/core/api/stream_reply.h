#pragma once

#include "core/api/cancel_token.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace halvestra::detail {

// Watches one QNetworkReply for an ApiClient request: the facts (head, finish, TLS failure, own
// cancel, connect timeout) that decide how a failure is reported, and one signal to await.
class StreamReply : public QObject
{
    Q_OBJECT
public:
    explicit StreamReply(QNetworkReply *reply, std::optional<CancelToken> token,
                         std::chrono::milliseconds connectTimeout);
    ~StreamReply() override;

    QPointer<QNetworkReply> reply;
    bool finished = false;
    bool headReceived = false;
    bool canceled = false;
    bool timedOut = false;
    bool tlsFailure = false;

    int statusCode() const;
    bool hasStatus() const;
    QNetworkReply::NetworkError error() const;

Q_SIGNALS:
    void changed();

private:
    std::optional<CancelToken> m_token;
    int m_cancelId = 0;
    QTimer m_connectTimer;
};

} // namespace halvestra::detail
