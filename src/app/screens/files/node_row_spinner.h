#pragma once

#include <QWidget>

namespace halvestra {

// The row at the end of a paged list while its next page loads: a spinner with 16 px of room on
// every side.
class NodeRowSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit NodeRowSpinner(QWidget *parent = nullptr);
};

} // namespace halvestra
