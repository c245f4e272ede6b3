#pragma once

#include "design/pbx_choice_records.h"
#include "design/pbx_choice_views.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QWidget;

namespace halvestra {

class PbxOverlayRoute;

// Ends an open list's route with a value of the caller's own instead of a row.
using PbxRouteCloser = std::function<void(std::any value)>;

struct PbxActionsExtras
{
    QString title = {};
    QString note = {};
    std::function<QWidget *()> leading = {};
    // Builds the view above the rows; what it hands the closer ends the list as `header`.
    std::function<QWidget *(PbxRouteCloser close)> header = {};
};

// What an action list ended with: the index of the chosen row, what its header closed it with,
// or neither when it was dismissed.
struct PbxActionsResult
{
    std::optional<int> row;
    std::any header;

    bool dismissed() const { return !row && !header.has_value(); }
};

// The list's result from the value its route closed with.
PbxActionsResult pbxActionsResult(const std::optional<std::any> &closedWith);
// The closer a header gets: it ends `route` with the value kept apart from row indexes.
PbxRouteCloser pbxHeaderCloser(const std::shared_ptr<QPointer<PbxOverlayRoute>> &route);

// The action list. Picks its desktop or phone form at the call from the running system and
// completes when its route has closed; nothing blocks.
QCoro::Task<PbxActionsResult> showPbxActionsAt(QWidget *context, QList<PbxActionView> actions,
                                               PbxActionsExtras extras = {});

// The desktop form, also used directly by some desktop views.
QCoro::Task<PbxActionsResult> showPbxDesktopActionsAt(QWidget *context,
                                                      QList<PbxActionView> actions,
                                                      PbxActionsExtras extras = {});

template<typename T>
PbxActionView toPbxActionView(const PbxAction<T> &a)
{
    return PbxActionView{a.label, a.icon, a.destructive, pbxTextOf(a.detail)};
}

// The typed list whose header may close it with an `H`: the chosen action's value or that `H`;
// none when dismissed or closed with anything else.
template<typename H, typename Actions,
         typename T = decltype(std::declval<Actions>().begin()->value)>
QCoro::Task<std::optional<std::variant<T, H>>>
showPbxActionsWithHeader(QWidget *context, Actions actions, PbxActionsExtras extras = {})
{
    QList<PbxActionView> views;
    for (const PbxAction<T> &action : actions)
        views.append(toPbxActionView(action));
    const PbxActionsResult chosen = co_await showPbxActionsAt(context, views, extras);
    if (const H *fromHeader = std::any_cast<H>(&chosen.header))
        co_return std::variant<T, H>(std::in_place_index<1>, *fromHeader);
    if (!chosen.row || *chosen.row < 0 || *chosen.row >= int(views.size()))
        co_return std::nullopt;
    co_return std::variant<T, H>(std::in_place_index<0>, (actions.begin() + *chosen.row)->value);
}

template<typename Actions, typename T = decltype(std::declval<Actions>().begin()->value)>
QCoro::Task<std::optional<T>> showPbxActions(QWidget *context, Actions actions,
                                             PbxActionsExtras extras = {})
{
    const auto chosen =
        co_await showPbxActionsWithHeader<std::monostate>(context, std::move(actions), extras);
    if (!chosen || chosen->index() != 0)
        co_return std::nullopt;
    co_return std::get<0>(*chosen);
}

} // namespace halvestra
