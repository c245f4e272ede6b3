/*
 * Keeps the voicemail list and sends its changes to the PBX. Each action writes a changed copy of
 * the state; the coroutines that report into the state take a guard before they wait and read the
 * state afresh afterwards, so changes made meanwhile are not lost. A delete takes three steps:
 * remove() hides the id and starts a timer, the timer calls commitDelete(), and the answer settles
 * the hidden set. The providers at the end rebuild the controller on a sign-in change and derive
 * the unread count.
 */
#include "features/voicemail/voicemail_controller.h"

#include "features/auth/auth_controller.h"
#include "features/voicemail/voicemail_api.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"

#include <QPointer>

namespace halvestra {

namespace {

// Status 0 is the case without an HTTP answer. Codes other than 0 and 403, a 500 for example, fall
// through to failed.
VoicemailProblem problemOf(const ApiException &error)
{
    if (error.statusCode() == 0)
        return VoicemailProblem::offline;
    if (error.statusCode() == 403)
        return VoicemailProblem::noAccess;
    return VoicemailProblem::failed;
}

} // namespace

VoicemailController::VoicemailController(ProviderContainer &container)
    : m_container(container)
    , m_clock(container.read(appClockProvider))
{}

VoicemailController::~VoicemailController() = default;

std::shared_ptr<ApiClient> VoicemailController::client() const
{
    return m_container.read(authenticatedClientProvider);
}

QCoro::Task<void> VoicemailController::load()
{
    const std::shared_ptr<ApiClient> signedIn = client();
    if (!signedIn || !isAlive())
        co_return;
    const AliveGuard alive = guard();
    VoicemailState loading = state();
    loading.loading = true;
    setState(loading);

    const VoicemailApi api(signedIn);
    std::optional<VoicemailList> list;
    std::optional<VoicemailProblem> problem;
    auto request = api.list();
    try {
        list = co_await std::move(request);
    } catch (const ApiException &error) {
        problem = problemOf(error);
    }
    if (!alive)
        co_return;
    // Read again after the wait: the filter or the hidden ids may have changed while the request
    // ran, and writing back the copy from before would undo that.
    VoicemailState next = state();
    next.loading = false;
    if (list) {
        // A filter whose mailbox left the list is cleared with the same change.
        if (next.mailboxId && !list->hasMailbox(*next.mailboxId))
            next.mailboxId.reset();
        next.list = std::move(list);
        next.problem.reset();
    } else {
        next.problem = problem;
    }
    setState(std::move(next));
}

void VoicemailController::selectMailbox(std::optional<QString> mailboxId)
{
    VoicemailState next = state();
    next.mailboxId = std::move(mailboxId);
    setState(std::move(next));
}

// The parameters are taken by value because the coroutine can outlive the caller's arguments. The
// new mark is shown first; then the PBX's answer or, on a failure, the message as it was passed in
// takes its place.
QCoro::Task<void> VoicemailController::setHeard(VoicemailMessage message, bool heard)
{
    const std::shared_ptr<ApiClient> signedIn = client();
    if (!signedIn || !isAlive() || message.heard == heard)
        co_return;
    const AliveGuard alive = guard();
    if (state().list) {
        VoicemailState optimistic = state();
        optimistic.list = optimistic.list->replacing(message.withHeard(heard));
        setState(std::move(optimistic));
    }

    const VoicemailApi api(signedIn);
    std::optional<VoicemailMessage> answer;
    auto request = api.setHeard(message.id, heard);
    try {
        answer = co_await std::move(request);
    } catch (const ApiException &) {
    }
    if (!alive)
        co_return;
    // Written by id into whatever list is current now (a load may have replaced it).
    VoicemailState next = state();
    if (next.list)
        next.list = next.list->replacing(answer ? *answer : message);
    next.actionFailed = !answer;
    setState(std::move(next));
}

void VoicemailController::remove(const VoicemailMessage &message)
{
    const QString id = message.id;
    // At most one pending delete per message: a second delete restarts the window.
    m_pendingDeletes.remove(id);
    VoicemailState next = state();
    next.hidden.insert(id);
    setState(std::move(next));

    // The callback can fire when the controller is already gone; the QPointer is then null and
    // nothing is sent.
    const QPointer<VoicemailController> self = this;
    auto timer = std::make_shared<AppTimer>(m_clock->singleShot(undoWindow, [self, id] {
        if (self && self->isAlive())
            unawaited(self->commitDelete(id), ignoreTaskError);
    }));
    m_pendingDeletes.insert(id, std::move(timer));
}

void VoicemailController::undoDelete(const QString &messageId)
{
    // Destroying the timer within the window means the PBX is never asked. The id then leaves the
    // hidden set and the message shows again in its old place.
    m_pendingDeletes.remove(messageId);
    if (!state().hidden.contains(messageId))
        return;
    VoicemailState next = state();
    next.hidden.remove(messageId);
    setState(std::move(next));
}

void VoicemailController::cancelPendingDeletes()
{
    // Destroying a timer cancels it; nothing is sent for these messages.
    m_pendingDeletes.clear();
}

QCoro::Task<void> VoicemailController::commitDelete(QString messageId)
{
    // Taken out, not dropped: this runs inside the timer's own callback.
    const std::shared_ptr<AppTimer> fired = m_pendingDeletes.take(messageId);
    const std::shared_ptr<ApiClient> signedIn = client();
    // Signed out: the message stays hidden until the next rebuild.
    if (!signedIn)
        co_return;
    const AliveGuard alive = guard();
    const VoicemailApi api(signedIn);
    // Optional rather than a plain int, since 0 is itself a failure (no answer) and could not also
    // stand for success.
    std::optional<int> refusedWith;
    auto request = api.remove(messageId);
    try {
        co_await std::move(request);
    } catch (const ApiException &error) {
        refusedWith = error.statusCode();
    }
    if (!alive)
        co_return;
    VoicemailState next = state();
    if (!refusedWith) {
        // The id leaves the hidden set and the message leaves the list in the same setState(), so
        // it does not reappear in between.
        next.hidden.remove(messageId);
        if (next.list)
            next.list = next.list->without(messageId);
        next.actionFailed = false;
    } else if (*refusedWith == 404) {
        // Already gone on the PBX: the message counts as deleted.
        next.actionFailed = false;
    } else {
        // Any other refusal, such as 403 or no answer at all, brings the message back and reports
        // the failure.
        next.hidden.remove(messageId);
        next.actionFailed = true;
    }
    setState(std::move(next));
}

// Uses neither the state nor a member after the wait, so it needs no guard; the coroutine itself
// holds the client.
QCoro::Task<std::optional<QByteArray>> VoicemailController::audio(VoicemailMessage message)
{
    const std::shared_ptr<ApiClient> signedIn = client();
    if (!signedIn)
        co_return std::nullopt;
    const VoicemailApi api(signedIn);
    auto request = api.audio(message.id);
    QByteArray bytes = co_await std::move(request);
    co_return bytes;
}

const ControllerProvider<VoicemailController> voicemailProvider(
    [](Ref &ref) {
        // A new sign-in or a sign-out starts again from the initial state.
        ref.watch(authenticatedClientProvider);
        auto controller = std::make_unique<VoicemailController>(ref.container());
        ref.endOnDispose(controller.get(), &VoicemailController::cancelPendingDeletes);
        return controller;
    },
    {false, "voicemailProvider"});

// Marking a message heard changes this count, while choosing another filter does not, because
// unread() counts across all mailboxes.
const Provider<int> voicemailUnreadProvider(
    [](Ref &ref) {
        return ref.select(voicemailProvider, [](const VoicemailState &s) { return s.unread(); });
    },
    {false, "voicemailUnreadProvider"});

} // namespace halvestra
