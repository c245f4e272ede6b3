#pragma once

class QLayout;

namespace halvestra {

// Empties a layout that is built again: its views are hidden at once and deleted later, since
// one of them may be the row whose tap is still being handled.
void clearLayout(QLayout *layout);

} // namespace halvestra
