#include "app/desktop/desktop_frame.h"

#include "app/desktop/desktop_commands.h"
#include "app/desktop/desktop_tray.h"
#include "app/desktop/desktop_windows_title_bar.h"
#include "runtime/platform_capabilities.h"

#include <QTimer>
#include <QVBoxLayout>

namespace halvestra {

DesktopFrame::DesktopFrame(ProviderContainer &container, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("desktop-frame"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (container.read(platformCapabilitiesProvider).os == AppOs::windows) {
        m_titleBar = new DesktopWindowsTitleBar(container, this);
        column->addWidget(m_titleBar);
    }
    column->addWidget(child, 1);
    bindDesktopShortcuts(this, container);
    // The tray lives as long as the frame. Qt asks the session bus whether a tray host runs when
    // the icon is made, so that waits until the first frame is on screen.
    QTimer::singleShot(0, this, [this, &container] {
        container.watch(this, desktopTrayProvider, [](const std::shared_ptr<DesktopTray> &) {});
    });
}

} // namespace halvestra
