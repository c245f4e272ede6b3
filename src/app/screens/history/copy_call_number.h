#pragma once

class QString;
class QWidget;

namespace halvestra {

// Puts the formatted number on the clipboard, then says "Number copied." when the view that
// asked is still there.
void copyCallNumber(QWidget *context, const QString &number);

} // namespace halvestra
