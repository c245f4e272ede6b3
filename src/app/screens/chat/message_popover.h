#pragma once

#include "design/pbx_actions_dialog.h"
#include "design/pbx_choice_views.h"

#include <QCoroTask>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace halvestra {

// A message lifted out of its list on a phone: its copy over its place, the header above it, the
// action card and the note below.
struct MessagePopoverContent
{
    QList<PbxActionView> actions;
    // The user's own message: the column lines up with the bubble's end.
    bool mine = false;
    // The bubble on the screen.
    QRect anchor;
    std::optional<QString> note;
    // The bubble itself, photographed for the preview.
    QWidget *preview = nullptr;
    std::function<QWidget *(PbxRouteCloser)> header;
};

// What places the popover's column besides the sizes.
struct PopoverFrame
{
    // In the coordinates of the screen the popover covers.
    QRect anchor;
    bool alignEnd = false;
    // The header card and the space under it; 0 without a header.
    int headerOffset = 0;
    QMargins insets;
};

// The safe area with its bottom raised to an open keyboard.
QMargins popoverInsets(QMargins safeArea, int keyboardHeight);
// The column's rectangle for its natural size: kept over the bubble where it fits, else pushed
// inside the 16-px side margins and 8 px from the top and bottom insets.
QRect popoverLayout(QSize screen, QSize content, const PopoverFrame &frame);

// Opens the popover on the window's overlay layer; it ends with the tapped row, what the header
// closed it with, or nothing when the scrim or Escape dismissed it.
QCoro::Task<PbxActionsResult> showMessagePopover(QWidget *context, MessagePopoverContent content);

} // namespace halvestra
