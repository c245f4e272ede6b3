/*
 * Holds the out-of-line destructor of the abstract tray icon class.
 */
#include "features/desktop/desktop_tray_icon.h"

namespace halvestra {

DesktopTrayIcon::~DesktopTrayIcon() = default;

} // namespace halvestra
