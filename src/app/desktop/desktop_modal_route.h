#pragma once

#include "design/pbx_overlay_route.h"

#include <functional>
#include <optional>

namespace halvestra {

// A modal dialog of the desktop window over a scrim: its frame at most maxWidth wide and 24 px
// from the window's edges, centred, or aligned to the top centre at `top` px.
class DesktopModalRoute : public PbxOverlayRoute
{
    Q_OBJECT
public:
    DesktopModalRoute(QWidget *layer, int maxWidth, std::optional<int> top);
    // Told the frame's width before the frame's height is measured, so the content can choose
    // its form for that width.
    void setWidthChosen(std::function<void(int width)> chosen)
    {
        m_widthChosen = std::move(chosen);
    }
    // Places the frame again (the content's height changed).
    void relayout() { placeContent(); }

protected:
    void placeContent() override;

private:
    int m_maxWidth;
    std::optional<int> m_top;
    std::function<void(int)> m_widthChosen;
};

} // namespace halvestra
