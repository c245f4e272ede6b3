#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

namespace halvestra {

// Moves the window with the pointer when a drag starts anywhere on the area, also on its empty
// parts; taps and the child's own gestures still reach the child.
class DesktopDragArea : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopDragArea(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

    // Asks the window manager to move the widget's window with the pointer.
    static void startWindowMove(QWidget *widget);

Q_SIGNALS:
    void windowMoveRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *m_child;
    std::optional<QPoint> m_pressedAt;
};

} // namespace halvestra
