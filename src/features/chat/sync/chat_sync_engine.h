#pragma once

#include "features/chat/sync/apply_budget.h"
#include "features/chat/sync/sse_frame.h"
#include "runtime/clock/app_clock.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace halvestra {

class ChatApi;
class ChatController;
class ChatEventStream;
class Completion;
class ProviderContainer;
struct ChatEvent;

// Keeps the chat up to date while the app is in front: catches up page by page, follows the
// event stream, backs off after a failure, and again. What it reads it hands to the chat
// controller as batches to commit. It lives as long as its controller, whose guard its work
// checks: once the controller is disposed or ended, no step of it touches anything.
class ChatSyncEngine : public QObject
{
    Q_OBJECT
public:
    ChatSyncEngine(ProviderContainer &container, ChatController &chat);
    ~ChatSyncEngine() override;

    void resume();
    void pause();
    // A network return: a pending back-off wait ends now.
    void skipBackoff();
    // The controller's build is over: the loop stops and no retry timer fires any more.
    void end();

private:
    // A loop is stale once its generation is superseded or the build ended.
    struct QueuedFrame
    {
        QString data;
        quint64 epoch = 0;
        quint64 loop = 0;
    };
    bool staleLoop(quint64 loop) const;
    QCoro::Task<void> runLoop(quint64 loop);
    // True when the loop goes on to its back-off.
    bool survives(std::exception_ptr failure, quint64 loop);
    QCoro::Task<void> catchUp(quint64 loop);
    QCoro::Task<std::optional<qint64>> head(ChatApi api, quint64 loop);
    QCoro::Task<void> listen(quint64 loop);
    void received(const SseFrame &frame, quint64 loop);
    QCoro::Task<void> applyQueued();
    QCoro::Task<void> applyFrame(ChatEvent event);
    QCoro::Task<void> apply(ChatEvent event, bool live);
    QCoro::Task<void> backoff();
    void closeStream();
    void refreshStatus();

    ProviderContainer &m_container;
    ChatController &m_chat;
    quint64 m_loopGeneration = 0;
    int m_attempt = 0;
    bool m_running = false;
    bool m_ended = false;
    std::unique_ptr<ChatEventStream> m_stream;
    std::shared_ptr<Completion> m_listenDone;
    std::shared_ptr<Completion> m_backoffDone;
    AppTimer m_backoffTimer;
    QList<QueuedFrame> m_applyQueue;
    bool m_applying = false;
    // What writing one applied event to the cache costs, in nanoseconds, as last measured.
    qint64 m_writeCost = ApplyBudget::firstWriteCost;
    quint64 m_applyEpoch = 0;
};

} // namespace halvestra
