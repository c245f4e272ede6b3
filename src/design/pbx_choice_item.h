#pragma once

#include "design/pbx_count_badge.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

struct PbxTheme;

// What the selection controls show of one choice.
struct PbxChoiceItem
{
    QString label;
    int badgeCount = 0;
    QString badgeLabel = {};
};

// What the selection controls show of a list of options (QList or std::vector of PbxOption).
template<typename Options>
QList<PbxChoiceItem> pbxChoiceItems(const Options &options)
{
    QList<PbxChoiceItem> items;
    for (const auto &o : options)
        items.append(PbxChoiceItem{o.label, o.badgeCount, o.badgeLabel.value_or(QString())});
    return items;
}

// The index of the first option whose value equals the current one, or -1.
template<typename Options, typename T>
int pbxSelectedIndex(const Options &options, const T &current)
{
    int i = 0;
    for (const auto &o : options) {
        if (o.value == current)
            return i;
        ++i;
    }
    return -1;
}

// The accessible name of a choice: the label, then ", " and the badge words when given.
QString pbxChoiceName(const PbxChoiceItem &item);

QString toString(PbxBadgeTone tone);

} // namespace halvestra
