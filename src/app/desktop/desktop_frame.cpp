#include "app/desktop/desktop_frame.h"

#include "app/desktop/desktop_commands.h"
#include "app/desktop/desktop_windows_title_bar.h"
#include "runtime/platform_capabilities.h"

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
}

} // namespace halvestra
