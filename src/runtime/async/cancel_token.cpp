/*
 * Keeps the flag and the callbacks in one State that copies of a token share. Nothing here locks,
 * so the copies must not be used from several threads at once.
 */
#include "runtime/async/cancel_token.h"

#include <utility>
#include <vector>

namespace halvestra {

struct CancelToken::State
{
    bool cancelled = false;
    // Starts at 1, so the 0 that onCancel returns for an already cancelled token matches no entry
    // in removeCallback.
    quint64 nextId = 1;
    std::vector<std::pair<quint64, std::function<void()>>> callbacks;
};

CancelToken::CancelToken()
    : m_state(std::make_shared<State>())
{}

void CancelToken::cancel() const
{
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    auto state = m_state;
    // A callback may call onCancel or removeCallback, so the loop walks a local list that those
    // calls cannot change.
    auto callbacks = std::move(state->callbacks);
    state->callbacks.clear();
    for (auto &[id, callback] : callbacks)
        callback();
}

bool CancelToken::isCancelled() const
{
    return m_state->cancelled;
}

void CancelToken::throwIfCancelled() const
{
    if (m_state->cancelled)
        throw CancelledException();
}

quint64 CancelToken::onCancel(std::function<void()> callback) const
{
    if (m_state->cancelled) {
        callback();
        return 0;
    }
    const quint64 id = m_state->nextId++;
    m_state->callbacks.emplace_back(id, std::move(callback));
    return id;
}

void CancelToken::removeCallback(quint64 id) const
{
    std::erase_if(m_state->callbacks, [id](const auto &entry) { return entry.first == id; });
}

} // namespace halvestra
