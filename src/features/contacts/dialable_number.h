#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace halvestra {

// An address-book number reduced to what the PBX can dial: "(0)" trunk marks and separators
// removed, a leading "00" written as "+"; none unless an optional "+" and 3 to 20 digits remain.
std::optional<QString> dialableNumber(QStringView number);

} // namespace halvestra
