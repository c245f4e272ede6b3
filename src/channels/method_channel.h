#pragma once

#include "channels/binary_messenger.h"
#include "channels/standard_codec.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

namespace halvestra {

// The other side answered with an error.
class PlatformException : public std::runtime_error
{
public:
    PlatformException(QString code, QString message, QVariant details = {})
        : std::runtime_error(QString(code + QStringLiteral(": ") + message).toStdString())
        , m_code(std::move(code))
        , m_message(std::move(message))
        , m_details(std::move(details))
    {}
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QVariant &details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
};

// The other side has no handler for the channel, or does not implement the method.
class MissingPluginException : public std::runtime_error
{
public:
    MissingPluginException(const QString &channel, const QString &method, bool noHandler)
        : std::runtime_error(QString((noHandler ? QStringLiteral("No handler on channel ")
                                                : QStringLiteral("Not implemented on channel ")) +
                                     channel + QStringLiteral(": ") + method)
                                 .toStdString())
        , m_noHandler(noHandler)
    {}
    bool noHandler() const { return m_noHandler; }

private:
    bool m_noHandler;
};

// How a handler answers one call: exactly one of the three, once; later answers are ignored.
class MethodReply
{
public:
    explicit MethodReply(MessageReply reply);
    void success(const QVariant &value = {}) const;
    void error(const QString &code, const QString &message = {},
               const QVariant &details = {}) const;
    void notImplemented() const;
    bool answered() const;

private:
    void send(std::optional<QByteArray> bytes) const;
    struct State;
    std::shared_ptr<State> m_state;
};

// Named method calls over a messenger with the standard codec.
class MethodChannel
{
public:
    using Handler = std::function<void(const MethodCall &call, MethodReply reply)>;

    MethodChannel(QString name, BinaryMessenger &messenger);
    ~MethodChannel();
    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    const QString &name() const { return m_name; }

    // The result value; throws PlatformException for an error answer, MissingPluginException
    // when nothing handles the call and CodecException for a malformed answer.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {});
    // A call whose answer nobody waits for (events the other side only takes note of).
    void invokeMethodWithoutReply(const QString &method, const QVariant &arguments = {});

    // Calls that cannot be decoded are answered with the error "bad-call". An empty handler
    // removes it (calls then fail back to their sender).
    void setMethodCallHandler(Handler handler);

private:
    QString m_name;
    BinaryMessenger *m_messenger;
    bool m_hasHandler = false;
};

} // namespace halvestra
