/*
 * Passes log events from the stack to registered listeners. The four level methods build an event
 * and hand it to deliver(), which filters by level and calls each listener in turn. Filtering
 * relies on the enumerators of LogLevel being declared from least to most severe.
 */
#include "talvenet/logger.h"

#include <algorithm>

namespace talvenet {

std::string toString(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::warning:
        return "warning";
    case LogLevel::error:
        return "error";
    }
    return {};
}

std::string describeException(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is not allowed, so an error event logged without an
    // exception gets empty text here.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

void Log::debug(const std::string &message)
{
    deliver({LogLevel::debug, message, nullptr, {}});
}

void Log::info(const std::string &message)
{
    deliver({LogLevel::info, message, nullptr, {}});
}

void Log::warning(const std::string &message)
{
    deliver({LogLevel::warning, message, nullptr, {}});
}

void Log::error(const std::string &message, std::exception_ptr error)
{
    deliver({LogLevel::error, message, error, describeException(error)});
}

Log::ListenerId Log::addListener(Listener listener, LogLevel lowest)
{
    // Ids count up from 1 and are not reused after a removal, so an old id cannot remove a newer
    // listener.
    const ListenerId id = m_nextId++;
    m_listeners.push_back({id, std::move(listener), lowest});
    return id;
}

bool Log::isEnabled(LogLevel level) const
{
    // A listener added with warning makes this true for warning and error but false for info.
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [level](const Entry &entry) { return entry.lowest <= level; });
}

void Log::removeListener(ListenerId id)
{
    std::erase_if(m_listeners, [id](const Entry &entry) { return entry.id == id; });
}

void Log::deliver(LogEvent event)
{
    if (!isEnabled(event.level))
        return;
    // A listener may add or remove listeners; the running delivery keeps its own copy.
    const auto listeners = m_listeners;
    // Working on the copy also means that a listener removed during this loop still receives the
    // current event.
    for (const auto &entry : listeners) {
        if (entry.lowest > event.level)
            continue;
        try {
            entry.listener(event);
        } catch (...) {
            // A failing listener must not break the code that logged.
        }
    }
}

Log &logger()
{
    // Built on first use, so logging works even from code that runs during static initialisation.
    static Log instance;
    return instance;
}

} // namespace talvenet
