/*
 * Derives the desktop look from the theme found for a widget; radius and key cap both follow the
 * one platform check in isMacDesktop.
 */
#include "design/desktop_chrome.h"

#include "design/pbx_theme.h"

#include <QString>

namespace halvestra {

bool isMacDesktop(const QWidget *context)
{
    return pbxThemeOf(context).platform == PbxTargetPlatform::macos;
}

int desktopControlRadius(const QWidget *context)
{
    return isMacDesktop(context) ? 10 : 8;
}

QString desktopPrimaryKeyCap(const QWidget *context)
{
    return isMacDesktop(context) ? QStringLiteral("Cmd") : QStringLiteral("Ctrl");
}

} // namespace halvestra
