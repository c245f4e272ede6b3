#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace halvestra {

enum class ApiAddressError;

// Why a pairing code was refused. The plain refusal has neither an address error nor the
// outdated mark; it carries no text: each reader words it for its own page.
class PairingPayloadException : public std::exception
{
public:
    static PairingPayloadException plain() { return PairingPayloadException({}, false); }
    static PairingPayloadException outdatedCode() { return PairingPayloadException({}, true); }
    static PairingPayloadException ofAddress(ApiAddressError error)
    {
        return PairingPayloadException(error, false);
    }

    // Set only when "apiUrl" broke the address rules.
    std::optional<ApiAddressError> addressError() const { return m_addressError; }
    // A code of an older format version.
    bool outdated() const { return m_outdated; }
    const char *what() const noexcept override { return "Not a usable pairing code."; }

private:
    PairingPayloadException(std::optional<ApiAddressError> addressError, bool outdated)
        : m_addressError(addressError)
        , m_outdated(outdated)
    {}
    std::optional<ApiAddressError> m_addressError;
    bool m_outdated;
};

// The one-time ticket with which the PBX lets this device join a number, read from the JSON
// text of a pairing code. The token is secret: no view shows it and nothing logs it.
struct PairingPayload
{
    QString apiUrl; // normalised: scheme, "://", host, optional port, "/api"
    QString number;
    QString token;
    std::optional<QString> tlsPin;

    // Checks the code field by field in a fixed order; throws PairingPayloadException for
    // anything that is not a usable code of this system.
    static PairingPayload parse(const QString &text);

    bool operator==(const PairingPayload &) const = default;
};

// The internal number pattern the sign-in pages share with the pairing code.
bool isInternalNumber(const QString &text);

} // namespace halvestra
