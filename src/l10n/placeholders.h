#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <utility>

namespace halvestra {

// Replaces each "{name}" of the text by its value in one pass, so a value that itself holds a
// "{name}" is inserted as it is and never expanded again. Unknown names stay untouched.
QString fillPlaceholders(QStringView text,
                         std::initializer_list<std::pair<QStringView, QStringView>> values);

} // namespace halvestra
