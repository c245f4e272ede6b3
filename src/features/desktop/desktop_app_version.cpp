/*
 * Takes the version from QCoreApplication, so it must be set before this provider is first read.
 */
#include "features/desktop/desktop_app_version.h"

#include <QCoreApplication>

namespace halvestra {

const Provider<QString>
    desktopAppVersionProvider([](Ref &) { return QCoreApplication::applicationVersion(); },
                              {false, "desktopAppVersionProvider"});

} // namespace halvestra
