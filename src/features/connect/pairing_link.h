#pragma once

#include "features/connect/pairing_payload.h"

#include <QString>

namespace halvestra {

// What a link handed to the app says: a complete pairing link, a pairing link whose code is
// missing, repeated or unreadable, or a link of some other kind.
struct PairingLinkResult
{
    enum class Kind { valid, malformed, ignored };
    Kind kind = Kind::ignored;
    std::optional<PairingPayload> payload; // valid only

    static PairingLinkResult valid(PairingPayload payload)
    {
        return {Kind::valid, std::move(payload)};
    }
    static PairingLinkResult malformed() { return {Kind::malformed, std::nullopt}; }
    static PairingLinkResult ignored() { return {Kind::ignored, std::nullopt}; }
    bool operator==(const PairingLinkResult &) const = default;
};

// The longest link text that is read at all (UTF-16 code units, after trimming).
inline constexpr qsizetype pairingLinkMaxLength = 4096;

// Reads "halvestra://pair?p=<base64url of the code's JSON>". Never throws for bad input.
PairingLinkResult readPairingLink(const QString &link);

} // namespace halvestra
