#pragma once

#include <QCoroTask>
#include <QRect>
#include <QSize>

class QWidget;

namespace halvestra {

class ProviderContainer;

// The dock's pop-up panels, in this order.
enum class DesktopDockPanel { transfer, add, keypad };

// Where a panel stands in a window of this size: 16 px above the bottom, 380 wide, at most the
// height less 32; its left edge at 416 beside the wide layout's dock (from 860 px), else at 16.
QRect desktopCallPanelGeometry(QSize window, int contentHeight);

// Opens the panel over the window of `context`, behind a barrier ("Close and return to the
// call") that closes it, as do its close button and Escape. Completes when it closes.
QCoro::Task<void> showDesktopCallPanel(ProviderContainer &container, QWidget *context,
                                       DesktopDockPanel panel);

} // namespace halvestra
