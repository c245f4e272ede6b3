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
    // The client went with the request in flight (its manager took the reply along); nothing of
    // the client may be touched after that.
    bool clientGone = false;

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

    // Ends the request now: an unfinished one is cancelled, and a waiting coroutine resumes
    // before this returns instead of from an event loop that may never run again.
    void end();

private:
    void wake();
    void resumeWaiter();

    std::coroutine_handle<> m_waiter;
    bool m_resumePosted = false;
    std::optional<CancelToken> m_token;
    quint64 m_cancelId = 0;
    QTimer m_connectTimer;
};

// Ends every request of this thread still in flight, each as end() does. It runs on its own
// when the application object goes: after that no event loop resumes anything, and a coroutine
// left waiting would hold its frames, its client and the reply for good.
void endTransfersInFlight();

} // namespace halvestra::detail
