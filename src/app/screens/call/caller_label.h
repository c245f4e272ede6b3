#pragma once

#include <QString>

#include <optional>

namespace halvestra {

class AppLocalizations;
struct PhoneState;

// Who the other party is, as the call views name them: the name, else the formatted number.
std::optional<QString> knownCallerLabel(const PhoneState &state);
// The same, with "Unknown number" when neither is known.
QString callerLabel(const AppLocalizations &l10n, const PhoneState &state);

} // namespace halvestra
