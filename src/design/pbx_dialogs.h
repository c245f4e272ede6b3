#pragma once

#include "design/pbx_choice_views.h"

#include <utility>

#include <QCoroTask>
#include <QPointer>
#include <QSize>
#include <QString>

#include <any>
#include <functional>
#include <optional>

class QWidget;

namespace halvestra {

class PbxOverlayRoute;

// Lets panel content close its panel with a result.
class PbxPanelHandle
{
public:
    explicit PbxPanelHandle(PbxOverlayRoute *route);
    void close(std::any result) const;
    void dismiss() const;

private:
    QPointer<PbxOverlayRoute> m_route;
};

using PbxPanelBuilder = std::function<QWidget *(const PbxPanelHandle &)>;
// Turns the trimmed text into an error text, or into nothing when it was accepted.
using PbxTextSubmit = std::function<QCoro::Task<std::optional<QString>>(QString)>;

struct PbxOptionsExtras
{
    // The view to attach the desktop menu to; the calling view when none.
    QWidget *anchor = nullptr;
    QString closeLabel = {};
    QString footnote = {};
    char32_t footnoteIcon = 0;
    QString subtitle = {};
};

struct PbxActionsExtras
{
    QString title = {};
    QString note = {};
    std::function<QWidget *()> leading = {};
    std::function<QWidget *()> header = {};
};

// The adaptive show functions over untyped views. Each picks its desktop or phone form at the
// call from the running system and completes when its route has closed; nothing blocks.
QCoro::Task<bool> showPbxConfirm(QWidget *context, QString title, QString body,
                                 QString confirmLabel, QString cancelLabel, char32_t icon = 0,
                                 QList<PbxConfirmationPoint> points = {});
QCoro::Task<std::optional<int>> showPbxOptionsAt(QWidget *context, QList<PbxOptionView> options,
                                                 int selectedIndex, QString title,
                                                 PbxOptionsExtras extras = {});
QCoro::Task<std::optional<int>> showPbxActionsAt(QWidget *context, QList<PbxActionView> actions,
                                                 PbxActionsExtras extras = {});
QCoro::Task<std::optional<std::any>> showPbxPanelAt(QWidget *context, PbxPanelBuilder builder,
                                                    QSize desktopSize = QSize(480, 560));
QCoro::Task<bool> showPbxTextSheet(QWidget *context, QString title, QString fieldLabel,
                                   QString confirmLabel, QString cancelLabel, PbxTextSubmit submit,
                                   QString initial = {});
// Shows a snack on the context's window at once, replacing the visible one.
void showPbxSnack(QWidget *context, const QString &text, const QString &actionLabel = {},
                  std::function<void()> onAction = {});

// The desktop forms, also used directly by some desktop views.
QCoro::Task<bool> showPbxDesktopConfirm(QWidget *context, QString title, QString body,
                                        QString confirmLabel, QString cancelLabel,
                                        char32_t icon = 0, QList<PbxConfirmationPoint> points = {});
QCoro::Task<std::optional<int>> showPbxDesktopActionsAt(QWidget *context,
                                                        QList<PbxActionView> actions,
                                                        PbxActionsExtras extras = {});
QCoro::Task<std::optional<std::any>>
showPbxDesktopPanelAt(QWidget *context, PbxPanelBuilder builder, QSize desktopSize);
QCoro::Task<bool> showPbxDesktopText(QWidget *context, QString title, QString fieldLabel,
                                     QString confirmLabel, QString cancelLabel,
                                     PbxTextSubmit submit, QString initial = {});
// The size the desktop panel gives its content in a window.
QSize pbxDesktopPanelContentSize(QSize desktopSize, QSize window);
// The initial selection of the desktop text field: the name before the last dot when that dot
// is not the first character, else the whole text. Returns (start, length).
std::pair<int, int> pbxInitialTextSelection(const QString &text);

// Mapping helpers for the typed forms; detail may be a text or an optional text, leading a
// builder or absent.
inline QString pbxTextOf(const QString &text)
{
    return text;
}
inline QString pbxTextOf(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

template<typename T>
PbxOptionView toPbxOptionView(const PbxOption<T> &o)
{
    return PbxOptionView{o.label, pbxTextOf(o.detail), o.leading, o.badgeCount,
                         pbxTextOf(o.badgeLabel)};
}

template<typename T>
PbxActionView toPbxActionView(const PbxAction<T> &a)
{
    return PbxActionView{a.label, a.icon, a.destructive, pbxTextOf(a.detail)};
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

template<typename T>
QCoro::Task<std::optional<T>> showPbxPanel(QWidget *context, PbxPanelBuilder builder,
                                           QSize desktopSize = QSize(480, 560))
{
    // The task is made in its own statement: GCC 12 destroys a callable built inside a
    // co_await expression twice.
    auto panel = showPbxPanelAt(context, std::move(builder), desktopSize);
    const std::optional<std::any> result = co_await std::move(panel);
    if (!result)
        co_return std::nullopt;
    if (const T *value = std::any_cast<T>(&*result))
        co_return *value;
    co_return std::nullopt;
}

} // namespace halvestra
