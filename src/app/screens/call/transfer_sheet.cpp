/*
 * Builds an overlay route whose content is a rounded frame around the transfer screen and hands it
 * to the overlay layer found from the context widget. The coroutine then waits for the route's
 * result, while the screen's close callback dismisses the route from inside.
 */
#include "app/screens/call/transfer_sheet.h"

#include "app/screens/call/transfer_screen.h"
#include "design/pbx_box.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_theme.h"

#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// A bottom sheet 88 % of the window's height.
class TransferSheetRoute : public PbxOverlayRoute
{
public:
    using PbxOverlayRoute::PbxOverlayRoute;

protected:
    void placeContent() override
    {
        if (QWidget *c = content()) {
            // Integer division rounds down: at a height of 805, h is 70840 / 100 = 708 and the top
            // edge is 97, so the sheet still ends exactly at the bottom.
            const int h = height() * 88 / 100;
            c->setGeometry(0, height() - h, width(), h);
        }
    }
};

} // namespace

QCoro::Task<void> showTransferSheet(QWidget *context, ProviderContainer &container,
                                    ConsultationPurpose purpose)
{
    PbxOverlayLayer *layer = PbxOverlayLayer::of(context);
    auto *route = new TransferSheetRoute(layer);
    route->setObjectName(QStringLiteral("transfer-sheet"));
    setPbxTheme(route, pbxThemeOf(context));
    route->setBarrier([](const PbxTheme &t) { return t.colors.scrim; });
    auto *frame = new PbxBox([](const PbxTheme &t) { return t.colors.raised; }, 24, route);
    frame->setTopCornersOnly(true);
    frame->setClipsChildren(true);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    // The callback holds a guarded pointer, so closing after the route is destroyed does nothing.
    QPointer<PbxOverlayRoute> sheet(route);
    layout->addWidget(new TransferScreen(
        container, purpose, true,
        [sheet] {
            if (sheet)
                sheet->dismiss();
        },
        frame));
    route->setContent(frame);
    layer->adopt(route);
    co_await route->result();
}

} // namespace halvestra
