#pragma once

#include "design/pbx_choice_records.h"
#include "design/pbx_choice_views.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace halvestra {

struct PbxActionsExtras
{
    QString title = {};
    QString note = {};
    std::function<QWidget *()> leading = {};
    std::function<QWidget *()> header = {};
};

// The action list. Picks its desktop or phone form at the call from the running system and
// completes when its route has closed; nothing blocks.
QCoro::Task<std::optional<int>> showPbxActionsAt(QWidget *context, QList<PbxActionView> actions,
                                                 PbxActionsExtras extras = {});

// The desktop form, also used directly by some desktop views.
QCoro::Task<std::optional<int>> showPbxDesktopActionsAt(QWidget *context,
                                                        QList<PbxActionView> actions,
                                                        PbxActionsExtras extras = {});

template<typename T>
PbxActionView toPbxActionView(const PbxAction<T> &a)
{
    return PbxActionView{a.label, a.icon, a.destructive, pbxTextOf(a.detail)};
}

template<typename Actions, typename T = decltype(std::declval<Actions>().begin()->value)>
QCoro::Task<std::optional<T>> showPbxActions(QWidget *context, Actions actions,
                                             PbxActionsExtras extras = {})
{
    QList<PbxActionView> views;
    for (const PbxAction<T> &action : actions)
        views.append(toPbxActionView(action));
    const std::optional<int> chosen = co_await showPbxActionsAt(context, views, extras);
    if (!chosen || *chosen < 0 || *chosen >= int(views.size()))
        co_return std::nullopt;
    co_return (actions.begin() + *chosen)->value;
}

} // namespace halvestra
