#pragma once

#include <QJsonValue>

#include <stdexcept>
#include <string>

namespace talvenet {

// Text that does not have the expected form (a grammar failure, a malformed number).
class FormatException : public std::runtime_error
{
public:
    explicit FormatException(const std::string &message = {})
        : std::runtime_error(message)
    {}
    std::string message() const { return what(); }
};

// An argument with a wrong value or kind ("OutgoingRequest: ctor parameters invalid!", ...).
class TypeError : public std::logic_error
{
public:
    explicit TypeError(const std::string &message)
        : std::logic_error(message)
    {}
    std::string message() const { return what(); }
};

// Base of the stack's own error classes: one text field, the message.
class ErrorImpl : public std::runtime_error
{
public:
    explicit ErrorImpl(const std::string &message)
        : std::runtime_error(message)
    {}
    std::string message() const { return what(); }
};

// An operation called in a state that does not allow it: "Invalid status: " + the state.
class InvalidStateError : public ErrorImpl
{
public:
    explicit InvalidStateError(const std::string &state)
        : ErrorImpl("Invalid status: " + state)
    {}
};

class NotReadyError : public ErrorImpl
{
public:
    using ErrorImpl::ErrorImpl;
};

class NotSupportedError : public ErrorImpl
{
public:
    using ErrorImpl::ErrorImpl;
};

// "Missing parameter: uri" or `Invalid value [] for parameter "sockets"`.
class ConfigurationError : public ErrorImpl
{
public:
    explicit ConfigurationError(const std::string &parameter);
    ConfigurationError(const std::string &parameter, const QJsonValue &value);

    const std::string &parameter() const { return m_parameter; }
    const QJsonValue &value() const { return m_value; }

private:
    std::string m_parameter;
    QJsonValue m_value;
};

} // namespace talvenet
