#pragma once

#include "features/phone/phone_credentials.h"
#include "features/phone/phone_engine.h"

#include <QList>
#include <QMap>
#include <QSslConfiguration>
#include <QStringList>

#include <exception>
#include <optional>

// A PhoneEngine whose behaviour the test scripts: it records every request, answers with what
// the test set, and sends the engine events the test asks for, in that order. As the real
// engine, it knows a call from its start event to its end event or stop(), answers false for
// calls it does not know and does nothing while stopped.
class ScriptedPhoneEngine final : public halvestra::PhoneEngine
{
    Q_OBJECT
public:
    struct Start
    {
        halvestra::PhoneCredentials credentials;
        std::optional<QString> displayName;
        std::optional<QSslConfiguration> socketTls;
    };
    struct Dial
    {
        QString number;
        bool silent = false;
    };
    struct Termination
    {
        QString callId;
        bool busy = false;
    };
    struct Transfer
    {
        QString callId;
        QString target;
        std::optional<QString> replacesCallId;
        Callback onAccepted;
        Callback onFailed;
    };

    // Scripted answers.
    std::exception_ptr startFailure; // thrown by start() when set
    bool dialResult = true;
    bool holdResult = true;
    bool unholdResult = true;

    // Recorded requests.
    QList<Start> starts;
    QList<halvestra::PhoneCredentials> credentialUpdates;
    int stops = 0;
    QList<Dial> dials;
    QStringList answered;
    QList<Termination> terminations;
    QStringList holds;
    QStringList unholds;
    QMap<QString, Callback> pendingHolds; // onHeld callbacks not yet run, by call id
    QMap<QString, bool> muted;
    std::optional<bool> speaker;
    QList<std::pair<QString, QString>> dtmf; // call id, digits
    QList<Transfer> transfers;

    bool running() const { return m_running; }
    QStringList callIds() const { return m_calls; }

    // Events the test sends; each keeps the engine's bookkeeping in step (a started call is
    // known until it ends, registration holds until it fails, the transport drops or stop()).
    void sendCallStarted(const halvestra::EngineCallStarted &event, const QString &sipCallId = {});
    void sendCallConfirmed(const QString &callId);
    void sendCallEnded(const QString &callId, halvestra::CallEndReason reason);
    void sendRegistered();
    void sendRegistrationFailed();
    void sendDisconnected();
    // Runs the onHeld callback of a hold request and marks the call held.
    void completeHold(const QString &callId);

    bool isRegistered() const override { return m_registered; }
    QCoro::Task<void> start(halvestra::PhoneCredentials credentials,
                            std::optional<QString> displayName,
                            std::optional<QSslConfiguration> socketTls) override;
    void updateCredentials(const halvestra::PhoneCredentials &credentials) override;
    void stop() override;
    QCoro::Task<bool> dial(QString number, halvestra::DialOptions options = {}) override;
    void answer(const QString &callId) override;
    void terminate(const QString &callId, halvestra::TerminateOptions options = {}) override;
    bool hold(const QString &callId, Callback onHeld = {}) override;
    bool unhold(const QString &callId) override;
    bool isLocallyHeld(const QString &callId) const override;
    void setMuted(const QString &callId, bool muted) override;
    void setSpeaker(bool on) override;
    void sendDtmf(const QString &callId, const QString &digits) override;
    void transfer(const QString &callId, Callback onAccepted, Callback onFailed,
                  const QString &target, halvestra::TransferOptions options = {}) override;
    std::optional<QString> sipCallId(const QString &callId) const override;
    std::optional<QString> currentCallId() const override;

private:
    bool m_running = false;
    bool m_registered = false;
    QStringList m_calls;
    QMap<QString, QString> m_sipCallIds;
    QStringList m_held;
};
