/*
 * Pairs a flag with a signal, so that waitFor suspends only while the flag is unset.
 */
#include "runtime/async/completion.h"

#include "runtime/async/signal_wait.h"

namespace halvestra {

void Completion::complete()
{
    if (m_complete)
        return;
    // Set before the signal, because waiters resume inside the emit and may check it.
    m_complete = true;
    Q_EMIT completed();
}

QCoro::Task<void> waitFor(std::shared_ptr<Completion> completion)
{
    if (completion->isComplete())
        co_return;
    co_await waitForSignal(completion.get(), &Completion::completed);
}

} // namespace halvestra
