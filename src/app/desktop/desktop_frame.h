#pragma once

#include <QWidget>

namespace halvestra {

class DesktopWindowsTitleBar;
class ProviderContainer;

// The frame around every page on the desktop. On Windows the app's own title bar stands above
// the pages; elsewhere the window manager's title bar serves and the pages fill the frame.
class DesktopFrame : public QWidget
{
    Q_OBJECT
public:
    DesktopFrame(ProviderContainer &container, QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    // The Windows title bar, or null.
    DesktopWindowsTitleBar *titleBar() const { return m_titleBar; }

private:
    QWidget *m_child;
    DesktopWindowsTitleBar *m_titleBar = nullptr;
};

} // namespace halvestra
