/*
 * Translates AppOs values to and from their texts and picks the system the app reports. The texts
 * are written in toWire() alone; parsing and debug names go through it.
 */
#include "runtime/platform_capabilities.h"

#include "runtime/format_exception.h"

#include <QtGlobal>

namespace halvestra {

QString toWire(AppOs os)
{
    switch (os) {
    case AppOs::ios:
        return QStringLiteral("ios");
    case AppOs::android:
        return QStringLiteral("android");
    case AppOs::macos:
        return QStringLiteral("macos");
    case AppOs::windows:
        return QStringLiteral("windows");
    }
    // Reached only by a value outside the enum, which yields a null string.
    return QString();
}

AppOs parseAppOs(QStringView text)
{
    // A new AppOs value must be added to this list too, or its text is rejected. The match is
    // case-sensitive, so "iOS" throws.
    for (AppOs os : {AppOs::ios, AppOs::android, AppOs::macos, AppOs::windows}) {
        if (text == toWire(os))
            return os;
    }
    throw FormatException(QStringLiteral("Unknown operating system: ") + text.toString());
}

QString debugName(AppOs os)
{
    return QStringLiteral("AppOs.") + toWire(os);
}

PlatformCapabilities PlatformCapabilities::current()
{
    const QString chosen = qEnvironmentVariable("HALVESTRA_OS");
    if (!chosen.isEmpty()) {
        try {
            return {parseAppOs(chosen)};
        } catch (const FormatException &) {
            // A mistyped name costs a warning and falls through to the default.
            qWarning("HALVESTRA_OS=%s is not one of ios, android, macos, windows; using macos",
                     qPrintable(chosen));
        }
    }
    return {AppOs::macos};
}

const Provider<PlatformCapabilities>
    platformCapabilitiesProvider([](Ref &) { return PlatformCapabilities::current(); },
                                 {false, "platformCapabilitiesProvider"});

} // namespace halvestra
