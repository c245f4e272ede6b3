#pragma once

#include <QWidget>

namespace halvestra {

// The frame around every page on the desktop. For now it holds the page alone; the desktop
// shell's own frame replaces this body.
class DesktopFrame : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopFrame(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
};

} // namespace halvestra
