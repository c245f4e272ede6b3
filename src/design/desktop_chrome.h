#pragma once

class QString;
class QWidget;

namespace halvestra {

// Whether the views follow the macOS look and keys: the theme's target platform decides, so the
// real host (not macOS) gets the other look while tests can reach the macOS one.
bool isMacDesktop(const QWidget *context);
// The corner radius of the small desktop controls: 10 on macOS, 8 elsewhere.
int desktopControlRadius(const QWidget *context);
// The primary modifier as a key cap: "Cmd" on macOS, "Ctrl" elsewhere.
QString desktopPrimaryKeyCap(const QWidget *context);

} // namespace halvestra
