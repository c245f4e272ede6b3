#include "app/desktop/desktop_frame.h"

#include "app/router/app_router.h"
#include "app/screens/call/call_screen.h"
#include "features/phone/phone_controller.h"

#include <QStackedLayout>

namespace halvestra {

DesktopFrame::DesktopFrame(ProviderContainer &container, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_child(child)
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("desktop-frame"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(child);
    container.select(
        this, phoneControllerProvider, [](const PhoneState &s) { return s.showsCallScreen(); },
        [this](bool) { follow(); });
    connect(container.read(appRouterProvider)->router(), &Router::changed, this,
            [this] { follow(); });
    follow();
}

void DesktopFrame::follow()
{
    const bool due = m_container.read(phoneControllerProvider)->state().showsCallScreen();
    const bool callPage =
        m_container.read(appRouterProvider)->router()->visibleLocation().startsWith(u"/call");
    const bool show = due && !callPage;
    if (show == (m_callScreen != nullptr))
        return;
    if (show) {
        m_callScreen = new CallScreen(m_container, this);
        m_stack->addWidget(m_callScreen);
        m_stack->setCurrentWidget(m_callScreen);
        return;
    }
    m_stack->setCurrentWidget(m_child);
    m_stack->removeWidget(m_callScreen);
    // Its own End call may be what ended the call: it goes after this event.
    m_callScreen->hide();
    m_callScreen->deleteLater();
    m_callScreen = nullptr;
}

} // namespace halvestra
