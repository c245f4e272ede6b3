#pragma once

#include <QString>

namespace halvestra {

class AppLocalizations;
class PairingPayloadException;

// Who read the refused code: the scanner and the desktop paste page word the plain refusal
// differently.
enum class PairingCodeReader { scanner, desktopPaste };

// The user text for a refused pairing code; the first matching rule wins.
QString pairingCodeRefusal(const AppLocalizations &l10n, const PairingPayloadException &refusal,
                           PairingCodeReader reader);

} // namespace halvestra
