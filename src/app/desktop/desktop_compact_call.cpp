#include "app/desktop/desktop_compact_call.h"

#include "app/desktop/desktop_call_dock.h"
#include "app/desktop/desktop_call_presenter.h"

#include <QVBoxLayout>

namespace halvestra {

DesktopCompactCall::DesktopCompactCall(ProviderContainer &container, DesktopWindowMode mode,
                                       QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
{
    setObjectName(mode == DesktopWindowMode::incoming ? QStringLiteral("incoming")
                                                      : QStringLiteral("mini"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new DesktopCallDock(container, this));
}

} // namespace halvestra
