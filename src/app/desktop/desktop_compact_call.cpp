/*
 * Fills a compact window, edge to edge, with the one call view that fits its mode; the mode is
 * fixed at construction, so another mode needs a new widget.
 */
#include "app/desktop/desktop_compact_call.h"

#include "app/desktop/desktop_call_presenter.h"
#include "app/desktop/desktop_incoming_card.h"
#include "app/desktop/desktop_mini_call.h"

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
    // Every mode other than incoming gets the mini call, in line with the object name above.
    if (mode == DesktopWindowMode::incoming)
        column->addWidget(new DesktopIncomingCard(container, this));
    else
        column->addWidget(new DesktopMiniCall(container, this));
}

} // namespace halvestra
