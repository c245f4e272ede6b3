#pragma once

#include "runtime/async/cancel_token.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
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

    // Awaits the next fact. The coroutine is resumed from the event loop, never from inside
    // the reply's own signal, and only once per wait however many facts arrive together.
    struct Change
    {
        StreamReply *watch;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { watch->m_waiter = handle; }
        void await_resume() const noexcept {}
    };
    Change nextChange() { return Change{this}; }

private:
    void wake();

    std::coroutine_handle<> m_waiter;
    std::optional<CancelToken> m_token;
    quint64 m_cancelId = 0;
    QTimer m_connectTimer;
};

} // namespace halvestra::detail
