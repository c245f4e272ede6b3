/*
 * Derives display values from the stored update data: the list of changes, whether an update is
 * pending, and the download fraction. Each is computed afresh from the fields on every call.
 */
#include "features/desktop/desktop_update_state.h"

#include <QRegularExpression>

#include <algorithm>

namespace halvestra {

QStringList DesktopUpdateOffer::changes() const
{
    static const QRegularExpression bullet(QStringLiteral("^[-*]\\s*"));
    QStringList lines;
    for (const QString &piece : notes.split(QLatin1Char('\n'))) {
        QString line = piece.trimmed();
        if (line.isEmpty())
            continue;
        lines.append(line.remove(bullet));
    }
    return lines;
}

bool DesktopUpdateState::pending() const
{
    switch (phase) {
    case DesktopUpdatePhase::idle:
    case DesktopUpdatePhase::checking:
    case DesktopUpdatePhase::upToDate:
    case DesktopUpdatePhase::checkFailed:
        return false;
    // A phase added to the enum counts as pending unless it is listed above.
    default:
        return true;
    }
}

std::optional<double> DesktopUpdateState::progress() const
{
    // The download's own total wins over the size announced in the offer.
    const std::optional<qint64> total =
        expected ? expected : (offer ? offer->sizeBytes : std::nullopt);
    if (!total || *total <= 0)
        return std::nullopt;
    // Received 150 of 100 gives 1.0, not 1.5.
    return std::clamp(double(received) / double(*total), 0.0, 1.0);
}

} // namespace halvestra
