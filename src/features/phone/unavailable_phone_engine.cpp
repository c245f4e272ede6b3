/*
 * Stands in for a phone engine by reporting no registration and no calls, ignoring commands, and
 * failing at once whatever expects an outcome.
 */
#include "features/phone/unavailable_phone_engine.h"

#include "features/phone/phone_credentials.h"

#include <QSslConfiguration>

namespace halvestra {

PhoneEngineUnavailable::PhoneEngineUnavailable()
    : std::runtime_error("this build has no SIP engine")
{}

bool UnavailablePhoneEngine::isRegistered() const
{
    return false;
}

QCoro::Task<void> UnavailablePhoneEngine::start(PhoneCredentials, std::optional<QString>,
                                                std::optional<QSslConfiguration>)
{
    throw PhoneEngineUnavailable();
    // Never reached, but it makes this function a coroutine. The exception is therefore kept in
    // the returned task and appears when the caller awaits it, as with an engine whose start fails
    // later.
    co_return;
}

void UnavailablePhoneEngine::updateCredentials(const PhoneCredentials &) {}

void UnavailablePhoneEngine::stop() {}

QCoro::Task<bool> UnavailablePhoneEngine::dial(QString, DialOptions)
{
    // Completes normally with false: a call that could not be placed is a result here, not an
    // exception.
    co_return false;
}

void UnavailablePhoneEngine::answer(const QString &) {}

void UnavailablePhoneEngine::terminate(const QString &, TerminateOptions) {}

bool UnavailablePhoneEngine::hold(const QString &, Callback)
{
    return false;
}

bool UnavailablePhoneEngine::unhold(const QString &)
{
    return false;
}

bool UnavailablePhoneEngine::isLocallyHeld(const QString &) const
{
    return false;
}

void UnavailablePhoneEngine::setMuted(const QString &, bool) {}

void UnavailablePhoneEngine::setSpeaker(bool) {}

void UnavailablePhoneEngine::sendDtmf(const QString &, const QString &) {}

void UnavailablePhoneEngine::transfer(const QString &, Callback, Callback onFailed, const QString &,
                                      TransferOptions)
{
    // The failure callback runs before transfer() returns, so a caller waiting for one of the two
    // callbacks is not left hanging.
    if (onFailed)
        onFailed();
}

std::optional<QString> UnavailablePhoneEngine::sipCallId(const QString &) const
{
    return std::nullopt;
}

std::optional<QString> UnavailablePhoneEngine::currentCallId() const
{
    return std::nullopt;
}

} // namespace halvestra
