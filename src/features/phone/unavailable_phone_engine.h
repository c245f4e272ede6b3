#pragma once

#include "features/phone/phone_engine.h"

#include <stdexcept>

namespace halvestra {

// Thrown by UnavailablePhoneEngine::start.
class PhoneEngineUnavailable : public std::runtime_error
{
public:
    PhoneEngineUnavailable();
};

// The engine of a build without a SIP stack behind the phone: every start fails, so the phone
// shows that it could not connect; no call ever exists.
class UnavailablePhoneEngine final : public PhoneEngine
{
    Q_OBJECT
public:
    using PhoneEngine::PhoneEngine;

    bool isRegistered() const override;
    QCoro::Task<void> start(PhoneCredentials credentials, std::optional<QString> displayName,
                            std::optional<QSslConfiguration> socketTls) override;
    void updateCredentials(const PhoneCredentials &credentials) override;
    void stop() override;
    QCoro::Task<bool> dial(QString number, DialOptions options = {}) override;
    void answer(const QString &callId) override;
    void terminate(const QString &callId, TerminateOptions options = {}) override;
    bool hold(const QString &callId, Callback onHeld = {}) override;
    bool unhold(const QString &callId) override;
    bool isLocallyHeld(const QString &callId) const override;
    void setMuted(const QString &callId, bool muted) override;
    void setSpeaker(bool on) override;
    void sendDtmf(const QString &callId, const QString &digits) override;
    void transfer(const QString &callId, Callback onAccepted, Callback onFailed,
                  const QString &target, TransferOptions options = {}) override;
    std::optional<QString> sipCallId(const QString &callId) const override;
    std::optional<QString> currentCallId() const override;
};

} // namespace halvestra
