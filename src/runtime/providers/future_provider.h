#pragma once

#include "runtime/async/unawaited.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace halvestra {

// The state of a value that is fetched: the last value read successfully (kept while it is read
// again and after a failed read), whether a read runs and the failure of the last read.
template<typename T>
struct AsyncValue
{
    std::optional<T> value;
    bool loading = true;
    std::exception_ptr error;

    bool hasValue() const { return value.has_value(); }
    bool hasError() const { return error != nullptr; }
    bool operator==(const AsyncValue &) const = default;

    // The value mapped through f; the loading flag and the error pass through unchanged.
    template<typename F>
    auto map(F &&f) const -> AsyncValue<std::decay_t<std::invoke_result_t<F, const T &>>>
    {
        AsyncValue<std::decay_t<std::invoke_result_t<F, const T &>>> mapped;
        mapped.loading = loading;
        mapped.error = error;
        if (value)
            mapped.value = f(*value);
        return mapped;
    }
};

// Fetches once when made and again on refresh(); a failure stays the state until the next
// refresh (no automatic retry). A newer fetch supersedes an older one still running.
template<typename T>
class FutureController : public StateController<AsyncValue<T>>
{
public:
    using Fetch = std::function<QCoro::Task<T>()>;

    explicit FutureController(Fetch fetch)
        : m_fetch(std::move(fetch))
    {
        refresh();
    }

    // Reads the value again, keeping the last one meanwhile.
    void refresh()
    {
        AsyncValue<T> next = this->state();
        next.loading = true;
        this->setState(std::move(next));
        auto task = load(this->nextRequest(), this, m_fetch);
        unawaited(std::move(task), ignoreTaskError);
    }

private:
    // A static coroutine with its inputs as parameters: nothing it uses dies with the caller.
    // self is touched only while the guard holds.
    static QCoro::Task<void> load(AliveGuard g, FutureController *self, Fetch fetch)
    {
        std::optional<T> value;
        std::exception_ptr error;
        QCoro::Task<T> fetching = fetch();
        try {
            value = co_await std::move(fetching);
        } catch (...) {
            error = std::current_exception();
        }
        if (!g)
            co_return;
        AsyncValue<T> next = self->state();
        next.loading = false;
        next.error = error;
        if (value)
            next.value = std::move(value);
        self->setState(std::move(next));
    }

    Fetch m_fetch;
};

template<typename T>
using FutureProvider = ControllerProvider<FutureController<T>>;

// Fetches the value of a future provider again when it exists; the last value stays meanwhile.
template<typename T>
void refreshFuture(ProviderContainer &container, const FutureProvider<T> &provider)
{
    if (container.exists(provider))
        container.read(provider)->refresh();
}

} // namespace halvestra
