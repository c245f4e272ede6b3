#pragma once

#include <QString>

#include <optional>

namespace halvestra {

class AppLocalizations;
class PbxAvatar;
struct PhoneState;

// Who the other party is, as the call views name them: the name, else the formatted number.
std::optional<QString> knownCallerLabel(const PhoneState &state);
// The same, with "Unknown number" when neither is known.
QString callerLabel(const AppLocalizations &l10n, const PhoneState &state);
// The formatted number on a line of its own: only under a name (without one the number is the
// label already).
std::optional<QString> callerNumberLine(const PhoneState &state);
// The caller's initials on the avatar, or a phone when no name is known.
void showCallerOn(PbxAvatar *avatar, const PhoneState &state);

} // namespace halvestra
