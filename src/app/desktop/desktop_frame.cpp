#include "app/desktop/desktop_frame.h"

#include "app/desktop/desktop_call_presenter.h"
#include "app/desktop/desktop_commands.h"
#include "app/desktop/desktop_compact_call.h"
#include "app/desktop/desktop_tray.h"
#include "app/desktop/desktop_windows_title_bar.h"
#include "features/desktop/desktop_update_controller.h"
#include "features/desktop/sound_selection.h"
#include "features/phone/sound_devices.h"
#include "runtime/platform_capabilities.h"

#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace halvestra {

DesktopFrame::DesktopFrame(ProviderContainer &container, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_child(child)
{
    setObjectName(QStringLiteral("desktop-frame"));
    m_main = new QWidget(this);
    m_main->setObjectName(QStringLiteral("desktop-main-content"));
    auto *column = new QVBoxLayout(m_main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (container.read(platformCapabilitiesProvider).os == AppOs::windows) {
        m_titleBar = new DesktopWindowsTitleBar(container, m_main);
        column->addWidget(m_titleBar);
    }
    column->addWidget(child, 1);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_main);

    m_soundSelection = container.read(soundSelectionProvider);
    container.watch(this, desktopCallPresenterProvider,
                    [this](DesktopWindowMode mode) { showMode(mode); });
    showMode(container.read(desktopCallPresenterProvider)->state());
    bindDesktopShortcuts(this, container);
    // The update flow runs for the whole life of the frame: made, and its updater started,
    // when the frame is first shown.
    container.watch(this, desktopUpdateControllerProvider, [](const DesktopUpdateState &) {});
    // The tray lives as long as the frame. Qt asks the session bus whether a tray host runs when
    // the icon is made, so that waits until the first frame is on screen.
    QTimer::singleShot(0, this, [this, &container] {
        container.watch(this, desktopTrayProvider, [](const std::shared_ptr<DesktopTray> &) {});
    });
}

DesktopFrame::~DesktopFrame() = default;

void DesktopFrame::showMode(DesktopWindowMode mode)
{
    if (m_compact) {
        if (static_cast<DesktopCompactCall *>(m_compact.data())->mode() == mode)
            return;
        m_stack->removeWidget(m_compact);
        m_compact->deleteLater();
        m_compact = nullptr;
    }
    if (mode == DesktopWindowMode::normal) {
        m_stack->setCurrentWidget(m_main);
        return;
    }
    m_compact = new DesktopCompactCall(m_container, mode, this);
    m_stack->addWidget(m_compact);
    m_stack->setCurrentWidget(m_compact);
}

} // namespace halvestra
