/*
 * Runs a coroutine task to its end from ordinary code and hands its result or exception to the
 * caller. One overload returns a value, the other serves tasks without one.
 */
#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>

// QCoro::waitFor hangs when the task throws; this catches inside and rethrows outside.
template<typename T>
T runSync(QCoro::Task<T> task)
{
    // Captured by reference, which works because waitFor() returns only once the guarded coroutine
    // has finished.
    std::exception_ptr error;
    auto guarded = [&]() -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
            co_return std::nullopt;
        }
    };
    auto result = QCoro::waitFor(guarded());
    if (error)
        std::rethrow_exception(error);
    // Holds a value here, since nullopt is returned only together with a stored exception.
    return std::move(*result);
}

inline void runSync(QCoro::Task<void> task)
{
    std::exception_ptr error;
    auto guarded = [&]() -> QCoro::Task<bool> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        co_return true;
    };
    QCoro::waitFor(guarded());
    if (error)
        std::rethrow_exception(error);
}
