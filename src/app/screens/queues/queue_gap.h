#pragma once

class QWidget;

namespace halvestra {

// One banner or card of the queues list, held within the list's side margins with a gap above.
QWidget *queueGap(QWidget *child);

} // namespace halvestra
