/*
 * Shows how much of a space is used as a line of text above a meter. The constructor takes every
 * value from the FileSpace once and keeps no copy of it. Both the meter's fill and its warning
 * derive from fraction(), so they cannot disagree.
 */
#include "app/screens/files/space_usage.h"

#include "design/pbx_meter.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/byte_sizes.h"

#include <QVBoxLayout>

#include <algorithm>

namespace halvestra {

QString spaceUsageLine(const AppLocalizations &l10n, const FileSpace &space)
{
    return l10n.filesUsedOf(formatBytes(space.usedBytes, l10n.localeName()),
                            formatBytes(space.quotaBytes, l10n.localeName()));
}

double SpaceUsage::fraction(const FileSpace &space)
{
    // Keeps the division off a zero or negative quota; such a space never warns.
    if (space.quotaBytes <= 0)
        return 0;
    // Use beyond the quota is capped: 12 of 10 bytes gives 1.2, returned as 1.0.
    return std::clamp(double(space.usedBytes) / double(space.quotaBytes), 0.0, 1.0);
}

SpaceUsage::SpaceUsage(const FileSpace &space, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("space-usage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *line =
        newPbxText(spaceUsageLine(AppLocalizations::of(this), space), [](const PbxTheme &t) {
            return t.text.bodySmall.withColor(t.colors.textMuted).tabular();
        });
    line->setMaxLines(1);
    column->addWidget(line);
    m_meter = new PbxMeter(fraction(space), warns(space), this);
    column->addWidget(m_meter);
}

} // namespace halvestra
