#pragma once

#include "features/desktop/desktop_update_state.h"

#include <QVariant>

#include <optional>
#include <variant>

namespace halvestra {

struct DesktopUpdateChecking
{
    bool operator==(const DesktopUpdateChecking &) const = default;
};
struct DesktopUpdateFound
{
    DesktopUpdateOffer offer;
    bool operator==(const DesktopUpdateFound &) const = default;
};
struct DesktopUpdateNotFound
{
    bool operator==(const DesktopUpdateNotFound &) const = default;
};
struct DesktopUpdateDownloadStarted
{
    bool operator==(const DesktopUpdateDownloadStarted &) const = default;
};
struct DesktopUpdateProgress
{
    qint64 received = 0;
    std::optional<qint64> expected;
    bool operator==(const DesktopUpdateProgress &) const = default;
};
struct DesktopUpdateReady
{
    bool operator==(const DesktopUpdateReady &) const = default;
};
struct DesktopUpdateInstalling
{
    bool operator==(const DesktopUpdateInstalling &) const = default;
};
struct DesktopUpdateFailed
{
    DesktopUpdateFailure failure = DesktopUpdateFailure::other;
    bool operator==(const DesktopUpdateFailed &) const = default;
};
struct DesktopUpdateDismissed
{
    bool operator==(const DesktopUpdateDismissed &) const = default;
};

// What an updater reports.
using DesktopUpdateEvent =
    std::variant<DesktopUpdateChecking, DesktopUpdateFound, DesktopUpdateNotFound,
                 DesktopUpdateDownloadStarted, DesktopUpdateProgress, DesktopUpdateReady,
                 DesktopUpdateInstalling, DesktopUpdateFailed, DesktopUpdateDismissed>;

// A call of the native host on the updates channel as an event; none for a method nobody
// knows. Throws FormatException when "found" carries a version or notes that are not text.
std::optional<DesktopUpdateEvent> parseDesktopUpdateEvent(const QString &method,
                                                          const QVariant &arguments);

} // namespace halvestra

Q_DECLARE_METATYPE(halvestra::DesktopUpdateEvent)
