#pragma once

#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace halvestra {

// Makes a fresh view each time a list shows the record (one QWidget cannot sit in two lists).
using PbxViewFactory = std::function<QWidget *(QWidget *parent)>;

// One choice of a list. It is the selected one when its value equals the current value.
template<typename T>
struct PbxOption
{
    PbxOption(T value, QString label, std::optional<QString> detail = std::nullopt,
              PbxViewFactory leading = {}, int badgeCount = 0,
              std::optional<QString> badgeLabel = std::nullopt)
        : value(std::move(value))
        , label(std::move(label))
        , detail(std::move(detail))
        , leading(std::move(leading))
        , badgeCount(badgeCount)
        , badgeLabel(std::move(badgeLabel))
    {}

    T value;
    QString label;
    std::optional<QString> detail;
    // Shown before the label (a presence mark, for example).
    PbxViewFactory leading;
    // Shown beside the label by the segmented control and the quiet filter when above 0.
    int badgeCount;
    // Words for the badge, appended to the accessible name with ", ".
    std::optional<QString> badgeLabel;

    bool isSelected(const T &current) const { return value == current; }
    QString accessibleName() const
    {
        return badgeLabel ? label + QStringLiteral(", ") + *badgeLabel : label;
    }
};

// One action of an action list; destructive actions are drawn in the danger colours and listed
// after the ordinary ones.
template<typename T>
struct PbxAction
{
    PbxAction(T value, QString label, char32_t icon, bool destructive = false,
              std::optional<QString> detail = std::nullopt)
        : value(std::move(value))
        , label(std::move(label))
        , icon(icon)
        , destructive(destructive)
        , detail(std::move(detail))
    {}

    T value;
    QString label;
    char32_t icon;
    bool destructive;
    std::optional<QString> detail;

    QString accessibleName() const
    {
        return detail ? label + QStringLiteral(", ") + *detail : label;
    }
};

// The actions in the order a list shows them: ordinary ones first, then the destructive ones,
// each group in its given order.
template<typename T>
std::vector<PbxAction<T>> pbxListedActions(std::vector<PbxAction<T>> actions)
{
    std::stable_partition(actions.begin(), actions.end(),
                          [](const PbxAction<T> &action) { return !action.destructive; });
    return actions;
}

// One line of the consequences a confirmation may list: a glyph and a text.
struct PbxConfirmationPoint
{
    char32_t icon = 0;
    QString text;
};

// Whether adaptive components take their desktop form (dialog, anchored menu) rather than a
// bottom sheet: the running system is macOS or Windows. Asked afresh at every call.
bool pbxDesktopChoices();

} // namespace halvestra
