/*
 * Turns choices and badge tones into strings; a choice labelled "Calls" with the badge words "3
 * missed" is named "Calls, 3 missed".
 */
#include "design/pbx_choice_item.h"

#include "design/pbx_count_badge.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_choice_records.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace halvestra {

QString pbxChoiceName(const PbxChoiceItem &item)
{
    return item.badgeLabel.isEmpty() ? item.label
                                     : item.label + QStringLiteral(", ") + item.badgeLabel;
}

QString toString(PbxBadgeTone tone)
{
    // Indexed by the enumerator's number, so the order must follow PbxBadgeTone and a new tone
    // needs an entry.
    static const char *const names[] = {"primary", "quiet", "danger"};
    return QStringLiteral("PbxBadgeTone.") + QLatin1String(names[int(tone)]);
}

} // namespace halvestra
