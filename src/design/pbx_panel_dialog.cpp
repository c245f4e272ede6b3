/*
 * Shows caller-built content as a modal panel and hands back what it was closed with. Both forms
 * take the same path: create a route, give it the context's theme, build the content with a handle
 * to the route, frame it, let the layer adopt the route, and await its result. The content ends
 * the panel through its handle, which completes the waiting task.
 */
#include "design/pbx_panel_dialog.h"

#include "design/pbx_dialog_parts.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_labeled.h"
#include "design/pbx_menu.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_sheet_grabber.h"
#include "design/pbx_text.h"
#include "design/pbx_text_field.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/platform_capabilities.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace halvestra {

using namespace dialog_parts;

PbxPanelHandle::PbxPanelHandle(PbxOverlayRoute *route)
    : m_route(route)
{}

void PbxPanelHandle::close(std::any result) const
{
    // The route deletes itself after closing, while content may keep a copy of the handle. The
    // weak pointer turns such a late call into a no-op.
    if (m_route)
        m_route->close(std::move(result));
}

void PbxPanelHandle::dismiss() const
{
    if (m_route)
        m_route->dismiss();
}

QSize pbxDesktopPanelContentSize(QSize desktopSize, QSize window)
{
    // Leaves 48 pixels of the window free in each direction: a 480x560 panel in an 800x500 window
    // gets 480x452. A window smaller than that margin gives 0, not a negative size.
    return QSize(std::max(0, std::min(desktopSize.width(), window.width() - 48)),
                 std::max(0, std::min(desktopSize.height(), window.height() - 48)));
}

QCoro::Task<std::optional<std::any>>
showPbxDesktopPanelAt(QWidget *context, PbxPanelBuilder builder, QSize desktopSize)
{
    PbxOverlayLayer *layer = PbxOverlayLayer::of(context);
    // The route remembers the focused widget in its constructor, so it has to exist before focus
    // is moved below.
    auto *route = new DialogRoute(layer, Frame::desktopPanel, desktopSize);
    setPbxTheme(route, pbxThemeOf(context));
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    // The builder runs before its widget has a parent, but the handle it receives already points
    // at the real route.
    v->addWidget(builder(PbxPanelHandle(route)));
    route->setContent(new FrameBox(Frame::desktopPanel, column, QMargins(), false));
    layer->adopt(route);
    // Focus goes to the route itself, so Escape works before a control in the content has been
    // focused.
    route->setFocus(Qt::OtherFocusReason);
    // The awaiter shares the outcome, so the value survives the route's deletion. A route that is
    // already closed gives its result without suspending.
    co_return co_await route->result();
}

QCoro::Task<std::optional<std::any>> showPbxPanelAt(QWidget *context, PbxPanelBuilder builder,
                                                    QSize desktopSize)
{
    // The form is chosen once per call; an open panel does not switch.
    if (desktopChoices()) {
        // The task is made in its own statement: GCC 12 destroys a callable built inside a
        // co_await expression twice.
        auto desktop = showPbxDesktopPanelAt(context, std::move(builder), desktopSize);
        co_return co_await std::move(desktop);
    }
    PbxOverlayLayer *layer = PbxOverlayLayer::of(context);
    // The sheet form gets an empty size: desktopSize matters to the desktop form alone.
    auto *route = new DialogRoute(layer, Frame::sheet, QSize());
    setPbxTheme(route, pbxThemeOf(context));
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(builder(PbxPanelHandle(route)));
    route->setContent(new FrameBox(Frame::sheet, column, QMargins(), false));
    layer->adopt(route);
    route->setFocus(Qt::OtherFocusReason);
    co_return co_await route->result();
}

} // namespace halvestra
