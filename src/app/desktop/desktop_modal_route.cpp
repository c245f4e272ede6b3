/*
 * Fits a dialog into its layer in a fixed order, width, height, position, as each step needs the
 * one before.
 */
#include "app/desktop/desktop_modal_route.h"

#include "design/pbx_theme.h"

#include <algorithm>

namespace halvestra {

namespace {
constexpr int kEdge = 24;
}

DesktopModalRoute::DesktopModalRoute(QWidget *layer, int maxWidth, std::optional<int> top)
    : PbxOverlayRoute(layer)
    , m_maxWidth(maxWidth)
    , m_top(top)
{
    setBarrier([](const PbxTheme &t) { return t.colors.scrim; });
}

void DesktopModalRoute::placeContent()
{
    QWidget *c = content();
    if (!c)
        return;
    const int w = std::max(0, std::min(m_maxWidth, width() - 2 * kEdge));
    if (m_widthChosen)
        m_widthChosen(w);
    const int top = m_top.value_or(kEdge);
    // With no top and a 400 px high layer, room is 352: content 500 px high is cut to 352 and
    // starts at y = 24.
    const int room = std::max(0, height() - top - kEdge);
    const int natural = c->hasHeightForWidth() ? c->heightForWidth(w) : c->sizeHint().height();
    const int h = std::min(natural, room);
    const int y = m_top ? top : std::max(kEdge, (height() - h) / 2);
    c->setGeometry((width() - w) / 2, y, w, h);
}

} // namespace halvestra
