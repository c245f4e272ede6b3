#pragma once

#include <QString>

namespace halvestra {

// The readable form of a dialled or received number: international numbers as "+", the country
// code, a space and groups; nine-digit national numbers in Polish groups. Anything else
// (extensions, star codes, text with letters) comes back as typed, only trimmed.
QString formatPhoneNumber(const QString &text);

} // namespace halvestra
