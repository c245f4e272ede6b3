/*
 * Keeps the cancelled flag and the callbacks in one State shared by copies of a token, so a cancel
 * through one copy shows in the others.
 */
#include "core/api/cancel_token.h"

#include <map>

namespace halvestra {

struct CancelToken::State
{
    bool canceled = false;
    int nextId = 1;
    std::map<int, std::function<void()>> callbacks;
};

CancelToken::CancelToken()
    : d(std::make_shared<State>())
{}

void CancelToken::cancel()
{
    if (d->canceled)
        return;
    d->canceled = true;
    // Moved out first, so a callback may register or remove others without changing the map being
    // walked.
    auto callbacks = std::move(d->callbacks);
    d->callbacks.clear();
    for (auto &[id, callback] : callbacks)
        callback();
}

bool CancelToken::isCanceled() const
{
    return d->canceled;
}

int CancelToken::onCancel(std::function<void()> callback)
{
    if (d->canceled) {
        callback();
        return 0;
    }
    const int id = d->nextId++;
    d->callbacks.emplace(id, std::move(callback));
    return id;
}

void CancelToken::removeCallback(int id)
{
    d->callbacks.erase(id);
}

} // namespace halvestra
