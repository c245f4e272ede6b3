#pragma once

#include <QWidget>

namespace halvestra {

class DesktopDragArea;

// On macOS a 28-px window-drag strip above the child on the background colour; elsewhere the
// child alone.
class DesktopTitleBarInset : public QWidget
{
    Q_OBJECT
public:
    static constexpr int stripHeight = 28;

    explicit DesktopTitleBarInset(QWidget *child, QWidget *parent = nullptr);
    // The strip, or null where the window manager's title bar serves.
    DesktopDragArea *strip() const { return m_strip; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DesktopDragArea *m_strip = nullptr;
};

} // namespace halvestra
