/*
 * Subscribes to the global logger on construction, copies each event into a list that tests query
 * by level and text, and unsubscribes on destruction.
 */
#pragma once

#include "talvenet/logger.h"

#include <string>
#include <vector>

namespace talvenet::testing {

// Records the stack's log events for its lifetime.
class LogCapture
{
public:
    LogCapture()
        : m_id(logger().addListener([this](const LogEvent &event) { m_events.push_back(event); }))
    {}
    ~LogCapture() { logger().removeListener(m_id); }
    // The registered listener captures this, and a copy would also remove the same listener id a
    // second time.
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const std::vector<LogEvent> &events() const { return m_events; }
    std::vector<std::string> messages(LogLevel level) const
    {
        std::vector<std::string> out;
        for (const auto &event : m_events)
            if (event.level == level)
                out.push_back(event.message);
        return out;
    }
    // The message must match in full; a part of it is not enough.
    bool contains(LogLevel level, const std::string &message) const
    {
        for (const auto &event : m_events)
            if (event.level == level && event.message == message)
                return true;
        return false;
    }
    void clear() { m_events.clear(); }

private:
    // Declared before m_id, whose initializer registers the listener, so the list already exists
    // when the first event can arrive.
    std::vector<LogEvent> m_events;
    Log::ListenerId m_id;
};

} // namespace talvenet::testing
