/*
 * Turns on Qt's automatic background fill, so the widget needs no paint code.
 */
#include "app/root_view.h"

namespace halvestra {

RootView::RootView(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
{
    setObjectName(QStringLiteral("halvestra-root"));
    setAutoFillBackground(true);
}

} // namespace halvestra
