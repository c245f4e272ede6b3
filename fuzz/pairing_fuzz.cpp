// The pairing readers over arbitrary text: a link handed to the app, and a code the scanner or
// the paste field reads. The link reader never throws; the code reader refuses only with its
// own exception; an accepted code's address is already in its canonical form.
#include "features/connect/pairing_link.h"
#include "features/connect/pairing_payload.h"
#include "platform/api/api_address.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace halvestra;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkAccepted(const PairingPayload &payload)
{
    require(normalizeApiAddress(payload.apiUrl) == payload.apiUrl);
    require(isInternalNumber(payload.number));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const PairingLinkResult link = readPairingLink(text);
    require((link.kind == PairingLinkResult::Kind::valid) == link.payload.has_value());
    if (link.payload)
        checkAccepted(*link.payload);
    try {
        checkAccepted(PairingPayload::parse(text));
    } catch (const PairingPayloadException &) {
    }
    return 0;
}
