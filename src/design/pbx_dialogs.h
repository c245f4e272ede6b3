#pragma once

#include "design/pbx_choice_views.h"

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
    QString closeLabel;
    QString footnote;
    char32_t footnoteIcon = 0;
    QString subtitle;
};

struct PbxActionsExtras
{
    QString title;
    QString note;
    std::function<QWidget *()> leading;
    std::function<QWidget *()> header;
};

// The adaptive show functions over untyped views. Each picks its desktop or phone form at the
// call from the running system and completes when its route has closed; nothing blocks.
QCoro::Task<bool> showPbxConfirm(QWidget *context, QString title, QString body,
                                 QString confirmLabel, QString cancelLabel, char32_t icon = 0,
                                 QList<PbxConfirmPoint> points = {});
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
                                        char32_t icon = 0, QList<PbxConfirmPoint> points = {});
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

template<typename Option>
PbxOptionView toPbxOptionView(const Option &o)
{
    PbxOptionView v;
    v.label = o.label;
    v.detail = pbxTextOf(o.detail);
    if constexpr (requires { o.leading ? 1 : 0; })
        if (o.leading)
            v.leading = o.leading;
    v.badgeCount = o.badgeCount;
    v.badgeLabel = pbxTextOf(o.badgeLabel);
    return v;
}

template<typename Action>
PbxActionView toPbxActionView(const Action &a)
{
    return PbxActionView{a.label, char32_t(a.icon), a.destructive, pbxTextOf(a.detail)};
}

// Typed forms over any option record with `value`, `label`, `detail`, `leading`, `badgeCount`,
// `badgeLabel` (and action records with `value`, `label`, `icon`, `destructive`, `detail`).
template<typename Option, typename Value>
QCoro::Task<std::optional<Option>> showPbxOptions(QWidget *context, QList<Option> options,
                                                  Value selected, QString title,
                                                  PbxOptionsExtras extras = {})
{
    QList<PbxOptionView> views;
    int selectedIndex = -1;
    for (int i = 0; i < options.size(); ++i) {
        views.append(toPbxOptionView(options[i]));
        if (selectedIndex < 0 && options[i].value == selected)
            selectedIndex = i;
    }
    const std::optional<int> chosen =
        co_await showPbxOptionsAt(context, views, selectedIndex, title, extras);
    if (!chosen || *chosen < 0 || *chosen >= options.size())
        co_return std::nullopt;
    co_return options[*chosen];
}

template<typename Action>
QCoro::Task<std::optional<decltype(Action::value)>>
showPbxActions(QWidget *context, QList<Action> actions, PbxActionsExtras extras = {})
{
    QList<PbxActionView> views;
    for (const Action &a : actions)
        views.append(toPbxActionView(a));
    const std::optional<int> chosen = co_await showPbxActionsAt(context, views, extras);
    if (!chosen || *chosen < 0 || *chosen >= actions.size())
        co_return std::nullopt;
    co_return actions[*chosen].value;
}

template<typename T>
QCoro::Task<std::optional<T>> showPbxPanel(QWidget *context, PbxPanelBuilder builder,
                                           QSize desktopSize = QSize(480, 560))
{
    const std::optional<std::any> result =
        co_await showPbxPanelAt(context, std::move(builder), desktopSize);
    if (!result)
        co_return std::nullopt;
    if (const T *value = std::any_cast<T>(&*result))
        co_return *value;
    co_return std::nullopt;
}

} // namespace halvestra
