#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvestra {

enum class DesktopUpdatePhase {
    idle,
    checking,
    upToDate,
    checkFailed,
    available,
    downloading,
    waitingForCall,
    countdown,
    ready,
    installing,
    failed,
};

enum class DesktopUpdateFailure { network, signature, other };

// A version the updater offers.
struct DesktopUpdateOffer
{
    QString version;
    QString notes;
    std::optional<qint64> sizeBytes;

    // The notes as the dialog lists them: one entry per non-blank line, trimmed, without a
    // leading "-" or "*" bullet.
    QStringList changes() const;
    bool operator==(const DesktopUpdateOffer &) const = default;
};

struct DesktopUpdateState
{
    DesktopUpdatePhase phase = DesktopUpdatePhase::idle;
    std::optional<DesktopUpdateOffer> offer;
    qint64 received = 0;
    std::optional<qint64> expected;
    std::optional<DesktopUpdateFailure> failure;
    std::optional<QDateTime> checkedAt;
    int secondsLeft = 0;
    bool nudged = false;

    // An update is on its way: offered, downloading, waiting, installing or failed.
    bool pending() const;
    // The download's fraction from 0 to 1, or none while the total is unknown or 0.
    std::optional<double> progress() const;
    bool operator==(const DesktopUpdateState &) const = default;
};

} // namespace halvestra
