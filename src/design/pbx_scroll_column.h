#pragma once

class QScrollArea;
class QWidget;

namespace halvestra {

// A frameless area that scrolls its content up and down only, drawing nothing of its own, so the
// page's surface shows behind the content.
QScrollArea *pbxScrollColumn(QWidget *content, QWidget *parent);

} // namespace halvestra
