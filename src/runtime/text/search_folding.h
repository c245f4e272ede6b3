#pragma once

#include <QString>

namespace halvestra {

// The one form in which typed text is compared with names: the Polish letters with diacritics
// become their plain letters, then everything is lower-cased. So "Łódź" folds to "lodz".
QString foldForSearch(const QString &text);

} // namespace halvestra
