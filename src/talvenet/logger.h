#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace talvenet {

enum class LogLevel { debug, info, warning, error };
std::string toString(LogLevel level);

struct LogEvent
{
    LogLevel level = LogLevel::debug;
    std::string message;
    // Only error-level events carry an error; errorText is its what() when there is one.
    std::exception_ptr error;
    std::string errorText;
};

// The stack's logger. It hands every event to the listeners that hear its level, in registration
// order, and never prints by itself: the application decides where SIP logs go.
class Log
{
public:
    using Listener = std::function<void(const LogEvent &)>;
    using ListenerId = std::uint64_t;

    void debug(const std::string &message);
    void info(const std::string &message);
    void warning(const std::string &message);
    void error(const std::string &message, std::exception_ptr error = nullptr);

    // The listener hears `lowest` and every level above it.
    ListenerId addListener(Listener listener, LogLevel lowest = LogLevel::debug);
    void removeListener(ListenerId id);

    // Whether any listener hears the level. A message that is costly to build (it holds a
    // received or sent message) is built only when this is true.
    bool isEnabled(LogLevel level) const;

private:
    void deliver(LogEvent event);

    struct Entry
    {
        ListenerId id;
        Listener listener;
        LogLevel lowest;
    };
    std::vector<Entry> m_listeners;
    ListenerId m_nextId = 1;
};

// The one shared logger of the stack.
Log &logger();

// The what() text of an exception, or "unknown error".
std::string describeException(std::exception_ptr error);

} // namespace talvenet
