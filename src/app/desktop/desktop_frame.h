#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QStackedLayout;

namespace halvestra {

class DesktopWindowsTitleBar;
class ProviderContainer;
class SoundSelection;
enum class DesktopWindowMode;

// The frame around every page on the desktop. On Windows the app's own title bar stands above
// the pages; elsewhere the window manager's title bar serves and the pages fill the frame.
// It keeps the call presenter and the sound-device routing alive, and shows either the main
// content or the presenter's compact call window; the main content stays alive off-stage
// meanwhile (hidden, so neither painted nor reachable by keyboard or assistive technology).
class DesktopFrame : public QWidget
{
    Q_OBJECT
public:
    DesktopFrame(ProviderContainer &container, QWidget *child, QWidget *parent = nullptr);
    ~DesktopFrame() override;
    QWidget *child() const { return m_child; }
    // The Windows title bar, or null.
    DesktopWindowsTitleBar *titleBar() const { return m_titleBar; }
    // The compact call window shown now, or null in the normal mode.
    QWidget *compact() const { return m_compact; }

private:
    void showMode(DesktopWindowMode mode);

    ProviderContainer &m_container;
    QWidget *m_child;
    QWidget *m_main;
    DesktopWindowsTitleBar *m_titleBar = nullptr;
    QStackedLayout *m_stack;
    QPointer<QWidget> m_compact;
    std::shared_ptr<SoundSelection> m_soundSelection;
};

} // namespace halvestra
