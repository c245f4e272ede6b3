#pragma once

#include <QString>

#include <optional>

namespace halvestra {

// What a paired device needs to stay signed in. Immutable and compared by identity: hold it as
// std::shared_ptr<const StoredSession>; two sessions are the same only if they are one object.
struct StoredSession
{
    QString apiUrl;
    QString accessToken;
};

// The device's trust in the PBX's own certificate authority. Immutable, compared by identity
// (std::shared_ptr<const PbxTrust>).
struct PbxTrust
{
    // SHA-256 of the CA certificate, 64 lower-case hex digits.
    QString tlsPin;
    // The CA certificate as PEM text; none in a pin-only trust.
    std::optional<QString> authority;
    // Accepted on first use rather than from a pin known in advance.
    bool firstUse = false;
    // The host the trust belongs to when that host is public; none for a private host.
    std::optional<QString> publicHost;

    bool pins(const QString &host) const { return publicHost && *publicHost == host; }
};

} // namespace halvestra
