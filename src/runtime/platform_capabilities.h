#pragma once

#include "runtime/providers/provider_container.h"

#include <QString>
#include <QStringView>

namespace halvestra {

// Declared in this order; the order is part of the contract.
enum class AppOs { ios, android, macos, windows };

QString toWire(AppOs os);
// Throws FormatException for any other text.
AppOs parseAppOs(QStringView text);
// "AppOs." followed by the value's name; diagnostics only.
QString debugName(AppOs os);

// The one value every layout decision reads: desktop means macOS or Windows, never a width.
struct PlatformCapabilities
{
    AppOs os = AppOs::macos;

    bool isDesktop() const { return os == AppOs::macos || os == AppOs::windows; }
    bool isMobile() const { return !isDesktop(); }
    bool operator==(const PlatformCapabilities &) const = default;

    // The running system. This Linux host serves the desktop path whose services come from the
    // native host, so it reports macos; HALVESTRA_OS (ios, android, macos, windows) overrides
    // it for development and tests.
    static PlatformCapabilities current();
};

// current(), computed on first read and kept for the run.
extern const Provider<PlatformCapabilities> platformCapabilitiesProvider;

} // namespace halvestra
