#pragma once

#include "features/queues/queue_work_state.h"
#include "runtime/clock/app_clock.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace halvestra {

class ApiClient;

// The one holder of the agent's queue situation: loads the snapshot, polls it while a queue
// view is open, runs the versioned login, logout and break commands one at a time, keeps the
// queues whose change the PBX's runtime has not confirmed yet, and turns failures into state.
// It lives for the whole run; a change of the signed-in client starts its state over.
class QueueWorkController : public StateController<QueueWorkState>
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds pollInterval{5};

    explicit QueueWorkController(ProviderContainer &container);
    ~QueueWorkController() override;

    // Fetches and accepts a snapshot; nothing without a signed-in client or while a command
    // runs (its answer brings a newer snapshot). Loads may overlap: the last answer wins.
    QCoro::Task<void> load();
    QCoro::Task<void> setQueue(const QueueEntry &entry, bool loggedIn);
    QCoro::Task<void> loginAll();
    QCoro::Task<void> logoutAll();
    // Starts a break with the reason.
    QCoro::Task<void> pause(const QString &reasonId);
    // Ends the break.
    QCoro::Task<void> resume();
    // The last command again, against the snapshot held now; a load when none ran yet.
    QCoro::Task<void> retry();

    // Counted by the views that show live queue work: the first one starts the poll (a load at
    // once, then every 5 seconds), the last one to stop ends it.
    void startPolling();
    void stopPolling();
    int pollCount() const { return m_pollCount; }
    bool polling() const { return m_pollTimer.isActive(); }

private:
    struct Command
    {
        bool isPause = false;
        std::optional<QueueCommandKind> kind;
        std::optional<QString> queueId;
        std::optional<bool> loggedIn;
        std::optional<QString> reasonId;
    };

    QCoro::Task<void> run(Command command);
    void accept(const QueueWork &work, QueueWorkState next);
    void clientChanged(std::shared_ptr<ApiClient> client);
    void startTimer();
    void loadInBackground();

    ProviderContainer &m_container;
    std::shared_ptr<ApiClient> m_client;
    AppTimer m_pollTimer;
    int m_pollCount = 0;
    std::optional<Command> m_lastCommand;
};

extern const ControllerProvider<QueueWorkController> queueWorkProvider;
// True once a snapshot lists at least one queue; the shell offers Queues then.
extern const Provider<bool> hasQueuesProvider;

} // namespace halvestra
