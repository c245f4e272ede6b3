#pragma once

#include <QWidget>

namespace halvestra {

// A fixed column at the left of an area: the surface colour with a 1-px border on its right.
class DesktopSideColumn : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace halvestra
