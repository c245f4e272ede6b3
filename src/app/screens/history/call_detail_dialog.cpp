/*
 * Opens a CallDetailScreen in a desktop panel and suspends until the panel's task completes. The
 * panel's builder keeps the calls itself but the container only by reference, so the container has
 * to outlive it.
 */
#include "app/screens/history/call_detail_dialog.h"

#include "app/screens/history/call_detail_screen.h"
#include "design/pbx_panel_dialog.h"

namespace halvestra {

QCoro::Task<void> showCallDetailDialog(QWidget *context, ProviderContainer &container,
                                       HistoryCall call, QList<HistoryCall> earlier)
{
    auto panel = showPbxDesktopPanelAt(
        context,
        [&container, call = std::move(call),
         earlier = std::move(earlier)](const PbxPanelHandle &handle) -> QWidget * {
            auto *screen = new CallDetailScreen(container, call, earlier);
            // Without this hook the back button would pop a route.
            screen->setOnClose([handle] { handle.dismiss(); });
            return screen;
        },
        QSize(460, 620));
    co_await std::move(panel);
}

} // namespace halvestra
