#pragma once

#include <QWidget>

#include <functional>

namespace halvestra {

class DesktopDockSlot;
class ProviderContainer;

// A section shown through its phone-sized screen with the phone dock's slot at the bottom: the
// contacts area, until its desktop view takes the place.
class DesktopSectionArea : public QWidget
{
    Q_OBJECT
public:
    DesktopSectionArea(ProviderContainer &container,
                       const std::function<QWidget *(QWidget *parent)> &makeScreen,
                       QWidget *parent = nullptr);
    QWidget *screen() const { return m_screen; }
    DesktopDockSlot *dockSlot() const { return m_dockSlot; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_screen;
    DesktopDockSlot *m_dockSlot;
};

} // namespace halvestra
