/*
 * Gives sign-in its links to other features: a push registration whose stored marker can be
 * removed, a set of session steps that starts empty, and one callable that runs the wipe steps.
 */
#include "features/auth/push_registrations.h"

#include "runtime/storage/secure_key_value_storage.h"

namespace halvestra {

PushRegistration::PushRegistration(std::shared_ptr<SecureKeyValueStorage> storage)
    : m_storage(std::move(storage))
{}

QCoro::Task<void> PushRegistration::sync()
{
    co_return;
}

QCoro::Task<void> PushRegistration::forget()
{
    co_await m_storage->remove(QStringLiteral("halvestra.push.synced_token"));
}

const Provider<std::shared_ptr<PushRegistration>> pushRegistrationProvider([](Ref &ref) {
    return std::make_shared<PushRegistration>(ref.watch(secureKeyValueStorageProvider));
});

const Provider<SessionHooks> sessionHooksProvider([](Ref &) { return SessionHooks{}; });

namespace {

// Takes the list by value so that the coroutine frame owns it; a reference into the calling lambda
// could dangle while a step is suspended.
QCoro::Task<void> runSteps(QList<SessionStep> steps)
{
    for (const SessionStep &step : steps) {
        auto running = step();
        // Each step finishes before the next starts, and an exception from one skips the rest.
        co_await std::move(running);
    }
}

} // namespace

const Provider<CollaborationWipe> collaborationWipeProvider([](Ref &ref) -> CollaborationWipe {
    const QList<SessionStep> steps = ref.watch(sessionHooksProvider).wipe;
    return [steps] { return runSteps(steps); };
});

} // namespace halvestra
