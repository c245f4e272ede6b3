#pragma once

#include <QWidget>

class QStackedLayout;

namespace halvestra {

class CallScreen;
class ProviderContainer;

// The frame around every page on the desktop. Until the desktop shell lays out its own call
// section, the frame shows the call screen in place of the page while a call is on screen; the
// transfer pages ("/call/transfer", "/call/add") and the call page itself show through.
class DesktopFrame : public QWidget
{
    Q_OBJECT
public:
    DesktopFrame(ProviderContainer &container, QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    // The call screen shown over the page, or null.
    CallScreen *callScreen() const { return m_callScreen; }

private:
    void follow();

    ProviderContainer &m_container;
    QWidget *m_child;
    QStackedLayout *m_stack;
    CallScreen *m_callScreen = nullptr;
};

} // namespace halvestra
