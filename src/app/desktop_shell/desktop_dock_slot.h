#pragma once

#include <QPointer>
#include <QWidget>

namespace halvestra {

class ProviderContainer;

// The bottom of every desktop list column: the phone dock, turned into the call dock while a
// call is on screen, without any navigation.
class DesktopDockSlot : public QWidget
{
    Q_OBJECT
public:
    DesktopDockSlot(ProviderContainer &container, QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    // The call's dock, or null while no call is on screen.
    QWidget *callDock() const { return m_callDock; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow(bool callOnScreen);

    ProviderContainer &m_container;
    QWidget *m_child;
    QPointer<QWidget> m_callDock;
};

} // namespace halvestra
