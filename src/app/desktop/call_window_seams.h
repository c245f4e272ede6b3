#pragma once

#include "runtime/providers/provider_container.h"

#include <QList>

#include <functional>
#include <optional>

namespace halvestra {

struct HistoryCall;

// What the compact call windows need of the ringing and of the window modes, through values the
// container hands out, so they are filled where those live.

// Stops the ringtone on this computer; the call keeps ringing for the phone system.
extern const Provider<std::function<void()>> desktopRingStopProvider;
// Back to the full main window in front of the others.
extern const Provider<std::function<void()>> desktopOpenMainProvider;
// The desktop history's list of calls now, newest first; none while it has no list.
using DesktopCallsNow = std::function<std::optional<QList<HistoryCall>>()>;
extern const Provider<DesktopCallsNow> desktopCallsNowProvider;

} // namespace halvestra
