#pragma once

#include "features/phone/phone_engine_events.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QSslConfiguration;

namespace halvestra {

struct PhoneCredentials;

struct DialOptions
{
    // A silent leg (adding a person) starts muted and plays nothing it receives.
    bool silent = false;
};

struct TerminateOptions
{
    // A ringing call is rejected with SIP 486 Busy Here.
    bool busy = false;
};

struct TransferOptions
{
    // The call whose dialog the REFER replaces (attended transfer).
    std::optional<QString> replacesCallId;
};

// The seam between the phone controller and the SIP stack: one engine for the run, every
// operation on the UI thread. Each engine event is one signal, emitted synchronously in the
// order the stack reports it; stop() ends the events until the next start().
class PhoneEngine : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    explicit PhoneEngine(QObject *parent = nullptr);
    ~PhoneEngine() override;

    // The SIP registration currently holds; false while stopped.
    virtual bool isRegistered() const = 0;
    // Stops any previous user agent, then starts one; registration results arrive as events.
    // socketTls is the SIP WebSocket's TLS configuration (none: the system's default checks).
    virtual QCoro::Task<void> start(PhoneCredentials credentials,
                                    std::optional<QString> displayName,
                                    std::optional<QSslConfiguration> socketTls) = 0;
    // Applies renewed user name, password and ICE servers and registers again; nothing when
    // stopped.
    virtual void updateCredentials(const PhoneCredentials &credentials) = 0;
    // Forgets every call and stops the user agent; no event follows.
    virtual void stop() = 0;

    // True when the call was handed to the SIP stack.
    virtual QCoro::Task<bool> dial(QString number, DialOptions options = {}) = 0;
    // Answers the ringing call with audio only.
    virtual void answer(const QString &callId) = 0;
    // Hangs up, cancels or rejects; unknown ids and failures are ignored.
    virtual void terminate(const QString &callId, TerminateOptions options = {}) = 0;
    // Starts holding; false when the call is unknown or cannot be held now. onHeld runs once
    // the hold completed.
    virtual bool hold(const QString &callId, Callback onHeld = {}) = 0;
    virtual bool unhold(const QString &callId) = 0;
    virtual bool isLocallyHeld(const QString &callId) const = 0;
    virtual void setMuted(const QString &callId, bool muted) = 0;
    virtual void setSpeaker(bool on) = 0;
    virtual void sendDtmf(const QString &callId, const QString &digits) = 0;
    // Sends a SIP REFER for the call to the target number; exactly one of the callbacks reports
    // the outcome, never an exception.
    virtual void transfer(const QString &callId, Callback onAccepted, Callback onFailed,
                          const QString &target, TransferOptions options = {}) = 0;
    // The wire Call-ID of the call's INVITE.
    virtual std::optional<QString> sipCallId(const QString &callId) const = 0;
    // The only call's id when exactly one call exists.
    virtual std::optional<QString> currentCallId() const = 0;

Q_SIGNALS:
    void callStarted(const halvestra::EngineCallStarted &event);
    void callConfirmed(const halvestra::EngineCallConfirmed &event);
    void callEnded(const halvestra::EngineCallEnded &event);
    void disconnected();
    void registrationFailed();
    void registered();

protected:
    // Emits the event's signal.
    void send(const PhoneEngineEvent &event);
};

} // namespace halvestra
