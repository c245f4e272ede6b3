/*
 * Gives callers a single function for showing a snack, so they need not deal with the overlay
 * layer themselves. It finds the layer through the given widget and hands the request on.
 */
#include "design/pbx_snack_dialog.h"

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

void showPbxSnack(QWidget *context, const QString &text, const QString &actionLabel,
                  std::function<void()> onAction)
{
    // The callback was taken by value and is not used again here, so it can be moved on without
    // another copy.
    PbxOverlayLayer::of(context)->showSnack(text, actionLabel, std::move(onAction));
}

} // namespace halvestra
