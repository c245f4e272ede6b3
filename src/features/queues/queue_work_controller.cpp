/*
 * Keeps the agent's queue state current by two routes, polled loads and commands, which both hand
 * their snapshot to accept. Each route copies the client before it waits and drops the answer if
 * the controller is gone or the client has changed by then. After the wait it starts from the
 * state as it is at that moment, so changes made meanwhile survive. The busy flag holds back loads
 * and further commands while one command is under way.
 */
#include "features/queues/queue_work_controller.h"

#include "features/auth/auth_controller.h"
#include "features/queues/queues_api.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"

#include <QPointer>
#include <QTimer>

namespace halvestra {

namespace {

// In these two states the outcome is still open, so the queues stay marked; any other status ends
// the wait, whether it went well or not.
bool keepsPending(QueueRuntimeStatus status)
{
    return status == QueueRuntimeStatus::pending ||
           status == QueueRuntimeStatus::waitingForActivation;
}

} // namespace

QueueWorkController::QueueWorkController(ProviderContainer &container)
    : m_container(container)
    , m_client(container.read(authenticatedClientProvider))
{
    container.listen(this, authenticatedClientProvider,
                     [this](const std::shared_ptr<ApiClient> &,
                            const std::shared_ptr<ApiClient> &client) { clientChanged(client); });
}

QueueWorkController::~QueueWorkController() = default;

void QueueWorkController::clientChanged(std::shared_ptr<ApiClient> client)
{
    // A notification with the same client must not wipe the snapshot.
    if (client == m_client)
        return;
    m_client = std::move(client);
    // The old timer stops first; when signed out it stays stopped, although the view count is kept
    // for the next client.
    m_pollTimer.cancel();
    setState(QueueWorkState{});
    // Views that are open keep their count; they poll the new client at once instead of
    // waiting to be reopened.
    if (m_pollCount > 0 && m_client)
        startTimer();
}

void QueueWorkController::startPolling()
{
    // Each start needs exactly one matching stop: with two views open the count goes 1, 2, and
    // only the second stop brings it to 0 and ends the poll.
    if (m_pollCount++ == 0)
        startTimer();
}

void QueueWorkController::stopPolling()
{
    // A surplus stop is ignored, so the count cannot go below zero and spoil the next start.
    if (m_pollCount == 0)
        return;
    if (--m_pollCount == 0)
        m_pollTimer.cancel();
}

void QueueWorkController::startTimer()
{
    // The timer callback does not own the controller; the guarded pointer turns a late tick into
    // nothing once the controller is destroyed.
    QPointer<QueueWorkController> self = this;
    m_pollTimer = m_container.read(appClockProvider)->periodic(pollInterval, [self] {
        if (self)
            self->loadInBackground();
    });
    // The first load waits for the event loop, so starting the poll does not change state inside
    // the caller, such as a view still being set up. With this as context, the call is dropped if
    // the controller dies first.
    QTimer::singleShot(0, this, [this] { loadInBackground(); });
}

void QueueWorkController::loadInBackground()
{
    unawaited(load(), ignoreTaskError);
}

QCoro::Task<void> QueueWorkController::load()
{
    const std::shared_ptr<ApiClient> client = m_client;
    if (!client || state().busy)
        co_return;
    QueueWorkState loading = state();
    loading.loading = true;
    setState(loading);

    const QPointer<QueueWorkController> self = this;
    const QueuesApi api(client);
    std::optional<QueueWork> work;
    std::optional<int> failedStatus;
    auto fetching = api.state();
    try {
        work = co_await std::move(fetching);
    } catch (const ApiException &error) {
        failedStatus = error.statusCode();
    }
    // An answer for a client that is no longer signed in belongs to another session.
    if (!self || m_client != client)
        co_return;
    if (work) {
        // The state is read again here because a command may have started during the wait; its
        // busy flag and pending queues must not be overwritten by the older copy.
        accept(*work, state());
        co_return;
    }
    QueueWorkState failed = state();
    failed.loading = false;
    // Status 0 stands for no HTTP answer; the snapshot held so far stays in place in both cases.
    failed.problem = *failedStatus == 0 ? QueueWorkProblem::offline : QueueWorkProblem::failed;
    setState(failed);
}

// Merges a snapshot into the state passed in. A failed runtime counts as an unconfirmed command
// only if queues were pending or that failure was already shown. So with queue a pending, the
// first failed snapshot empties pending and sets notConfirmed, later failed ones keep it, and a
// confirmed one removes it. Rejections and conflicts are not cleared here.
void QueueWorkController::accept(const QueueWork &work, QueueWorkState next)
{
    const QueueRuntimeStatus runtime = work.runtimeStatus;
    const bool settled = !keepsPending(runtime);
    // This must be worked out before pending is cleared below, or the first failed snapshot would
    // find nothing pending and report no failure.
    const bool notConfirmed =
        runtime == QueueRuntimeStatus::failed &&
        (!next.pending.isEmpty() || next.failure == QueueCommandFailure::notConfirmed);
    const bool clear = runtime == QueueRuntimeStatus::confirmed &&
                       next.failure == QueueCommandFailure::notConfirmed;
    next.work = work;
    next.loading = false;
    next.problem.reset();
    next.receivedAt = m_container.read(appClockProvider)->now();
    if (settled)
        next.pending.clear();
    if (clear) {
        next.failure.reset();
        next.failedQueueId.reset();
    }
    if (notConfirmed) {
        next.failure = QueueCommandFailure::notConfirmed;
        next.failedQueueId = m_lastCommand ? m_lastCommand->queueId : std::nullopt;
    }
    setState(next);
}

// The id is copied into the command and run takes the command by value, so entry need not outlive
// this call.
QCoro::Task<void> QueueWorkController::setQueue(const QueueEntry &entry, bool loggedIn)
{
    Command command;
    command.kind = QueueCommandKind::setQueue;
    command.queueId = entry.id;
    command.loggedIn = loggedIn;
    return run(command);
}

QCoro::Task<void> QueueWorkController::loginAll()
{
    Command command;
    command.kind = QueueCommandKind::loginAll;
    return run(command);
}

QCoro::Task<void> QueueWorkController::logoutAll()
{
    Command command;
    command.kind = QueueCommandKind::logoutAll;
    return run(command);
}

QCoro::Task<void> QueueWorkController::pause(const QString &reasonId)
{
    Command command;
    command.isPause = true;
    command.reasonId = reasonId;
    return run(command);
}

// A pause command without a reason id is what ends the break.
QCoro::Task<void> QueueWorkController::resume()
{
    Command command;
    command.isPause = true;
    return run(command);
}

QCoro::Task<void> QueueWorkController::retry()
{
    if (m_lastCommand)
        return run(*m_lastCommand);
    return load();
}

QCoro::Task<void> QueueWorkController::run(Command command)
{
    const std::shared_ptr<ApiClient> client = m_client;
    // Without a snapshot there are no versions to send, so the command is dropped before it is
    // remembered for retry.
    if (!client || !state().work)
        co_return;
    // One command at a time: a command asked for while another runs is dropped, not queued.
    if (state().busy)
        co_return;
    m_lastCommand = command;

    const QueueWork work = *state().work;
    // These are the queues to mark as pending: the one named, every non-fixed one for an
    // all-queues command, or none for a break. With a fixed and b and c not, loginAll marks b and
    // c.
    QSet<QString> ids;
    if (command.queueId)
        ids.insert(*command.queueId);
    else if (!command.isPause) {
        for (const QueueEntry &entry : work.queues)
            if (!entry.fixed)
                ids.insert(entry.id);
    }
    QueueWorkState sending = state();
    sending.busy = true;
    sending.pending.unite(ids);
    sending.failure.reset();
    sending.failedQueueId.reset();
    setState(sending);

    const QPointer<QueueWorkController> self = this;
    const QueuesApi api(client);
    std::optional<QueueWork> answer;
    std::optional<int> failedStatus;
    // The kind may be dereferenced because every command that is not a pause sets it; a new
    // command must do the same.
    auto request = command.isPause
                       ? api.pause(work, command.reasonId)
                       : api.command(work, *command.kind, command.loggedIn, command.queueId);
    try {
        answer = co_await std::move(request);
    } catch (const ApiException &error) {
        failedStatus = error.statusCode();
    }
    if (!self || m_client != client)
        co_return;
    QueueWorkState done = state();
    done.busy = false;
    if (answer) {
        accept(*answer, done);
        co_return;
    }
    const int status = *failedStatus;
    // Only this command's queues are unmarked; others still pending from an earlier command stay
    // so.
    done.pending.subtract(ids);
    done.failure = status == 409 ? QueueCommandFailure::conflict : QueueCommandFailure::rejected;
    done.failedQueueId = command.queueId;
    // No answer counts as rejected and also as offline, which locks further commands until a
    // snapshot is accepted.
    if (status == 0)
        done.problem = QueueWorkProblem::offline;
    // The state with busy off must be set before the reload below, since load returns at once
    // while a command runs.
    setState(done);
    // The user sees the current state before trying again.
    if (status == 409)
        loadInBackground();
}

const ControllerProvider<QueueWorkController> queueWorkProvider(
    [](Ref &ref) { return std::make_unique<QueueWorkController>(ref.container()); },
    {false, "queueWorkProvider"});

const Provider<bool> hasQueuesProvider(
    [](Ref &ref) {
        // A change of client empties the snapshot, so this falls back to false until the new
        // client's first one is accepted.
        return ref.select(queueWorkProvider, [](const QueueWorkState &state) {
            return state.work && !state.work->queues.isEmpty();
        });
    },
    {false, "hasQueuesProvider"});

} // namespace halvestra
