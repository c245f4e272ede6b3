#pragma once

#include "design/pbx_choice_records.h"
#include "design/pbx_choice_views.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace halvestra {

struct PbxOptionsExtras
{
    // The view to attach the desktop menu to; the calling view when none.
    QWidget *anchor = nullptr;
    QString closeLabel = {};
    QString footnote = {};
    char32_t footnoteIcon = 0;
    QString subtitle = {};
};

// The option list. Picks its desktop or phone form at the call from the running system and
// completes when its route has closed; nothing blocks.
QCoro::Task<std::optional<int>> showPbxOptionsAt(QWidget *context, QList<PbxOptionView> options,
                                                 int selectedIndex, QString title,
                                                 PbxOptionsExtras extras = {});

template<typename T>
PbxOptionView toPbxOptionView(const PbxOption<T> &o)
{
    return PbxOptionView{o.label, pbxTextOf(o.detail), o.leading, o.badgeCount,
                         pbxTextOf(o.badgeLabel)};
}

// The typed forms over the choice records (any list of them: QList or std::vector).
template<typename Options, typename T = decltype(std::declval<Options>().begin()->value)>
QCoro::Task<std::optional<PbxOption<T>>> showPbxOptions(QWidget *context, Options options,
                                                        T selected, QString title,
                                                        PbxOptionsExtras extras = {})
{
    QList<PbxOptionView> views;
    int selectedIndex = -1;
    for (const PbxOption<T> &option : options) {
        // The first option whose value equals the current one is the selected one.
        if (selectedIndex < 0 && option.isSelected(selected))
            selectedIndex = int(views.size());
        views.append(toPbxOptionView(option));
    }
    const std::optional<int> chosen =
        co_await showPbxOptionsAt(context, views, selectedIndex, title, extras);
    if (!chosen || *chosen < 0 || *chosen >= int(views.size()))
        co_return std::nullopt;
    co_return *(options.begin() + *chosen);
}

} // namespace halvestra
