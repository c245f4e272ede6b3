/*
 * Swaps the phone dock for the call dock and back as showsCallScreen() changes. The constructor
 * subscribes to that flag and then applies its current value, both through follow(). The given
 * child is only hidden during a call, so its contents outlast it, while the call dock is built
 * anew each time.
 */
#include "app/desktop_shell/desktop_dock_slot.h"

#include "app/desktop/desktop_call_dock.h"
#include "features/phone/phone_controller.h"

#include "design/pbx_theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

DesktopDockSlot::DesktopDockSlot(ProviderContainer &container, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_child(child)
{
    setObjectName(QStringLiteral("desktop-dock-slot"));
    auto *column = new QVBoxLayout(this);
    // The dock's panel: a border line on top, then 12 px above and 16 px around.
    column->setContentsMargins(16, 13, 16, 16);
    column->setSpacing(0);
    child->setParent(this);
    column->addWidget(child);
    container.select(
        this, phoneControllerProvider, [](const PhoneState &s) { return s.showsCallScreen(); },
        [this](bool on) { follow(on); });
    follow(container.read(phoneControllerProvider)->state().showsCallScreen());
}

void DesktopDockSlot::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(QRect(0, 0, width(), 1), pbxColorsOf(this).border);
}

void DesktopDockSlot::follow(bool callOnScreen)
{
    // The pointer itself is the state, so a repeated value changes nothing and no second call dock
    // is stacked on the first.
    if (callOnScreen == (m_callDock != nullptr))
        return;
    if (callOnScreen) {
        m_callDock = new DesktopCallDock(m_container, this);
        layout()->addWidget(m_callDock);
        m_child->hide();
        return;
    }
    m_callDock->hide();
    m_callDock->deleteLater();
    m_callDock = nullptr;
    m_child->show();
}

} // namespace halvestra
