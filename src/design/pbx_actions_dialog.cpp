/*
 * Shows a list of actions and tells the caller how it ended. Both forms build their rows in
 * actionsColumn(), open a route around that column and wait for the route to close;
 * pbxActionsResult() then sorts the closing value into a row, a header value or a dismissal. The
 * column has to exist before its route, so its handlers share a pointer that is still empty and is
 * filled right after opening.
 */
#include "design/pbx_actions_dialog.h"

#include "design/pbx_dialog_parts.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_labeled.h"
#include "design/pbx_menu.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_sheet_grabber.h"
#include "design/pbx_text.h"
#include "design/pbx_text_field.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/platform_capabilities.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace halvestra {

using namespace dialog_parts;

namespace {

// A header's value, kept apart from the row indexes a route of this list closes with.
struct HeaderValue
{
    // A header may hand over an int, which on its own would look like a row index.
    std::any value;
};

// Stacks title, header, rows and cancel button. The caller gets the rows and the cancel button
// back through the two out parameters, the rows in the order they are shown, which can differ from
// the order of the actions.
QWidget *actionsColumn(bool phone, const QList<PbxActionView> &actions,
                       const PbxActionsExtras &extras,
                       const std::shared_ptr<QPointer<PbxOverlayRoute>> &routeRef,
                       QList<QWidget *> *rows, PbxButton **cancel, const QString &cancelLabel)
{
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setSpacing(0);
    if (phone) {
        v->addWidget(new PbxSheetGrabber, 0, Qt::AlignHCenter);
        v->addSpacing(12);
    }
    if (!extras.title.isEmpty() || !extras.note.isEmpty()) {
        auto *head = new QHBoxLayout;
        head->setContentsMargins(phone ? 20 : 12, phone ? 4 : 0, phone ? 20 : 12, phone ? 16 : 12);
        head->setSpacing(12);
        if (extras.leading)
            head->addWidget(extras.leading(), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        if (!extras.title.isEmpty())
            texts->addWidget(text(
                extras.title, [](const PbxTheme &t) { return t.text.titleSmall; }, true, 2));
        if (!extras.note.isEmpty())
            texts->addWidget(text(extras.note, [phone](const PbxTheme &t) {
                return phone ? t.text.bodySmall.resized(13, 18) : t.text.bodySmall;
            }));
        head->addLayout(texts, 1);
        v->addLayout(head);
        if (phone)
            v->addWidget(new EdgeLine(0));
    }
    // The header is built before the route exists, so a closer it calls straight away does
    // nothing.
    if (extras.header) {
        if (phone) {
            auto *h = new QVBoxLayout;
            h->setContentsMargins(12, 0, 12, 8);
            h->addWidget(extras.header(pbxHeaderCloser(routeRef)));
            v->addLayout(h);
            v->addWidget(new EdgeLine(0));
        } else {
            v->addWidget(extras.header(pbxHeaderCloser(routeRef)));
            v->addSpacing(8);
        }
    }
    QList<int> ordinary;
    QList<int> destructive;
    // Ordinary rows are shown first, but each row closes the list with its index in the original
    // list: for a destructive A followed by ordinary B and C, the rows read B, C, A and choosing A
    // gives 0.
    for (int i = 0; i < actions.size(); ++i)
        (actions[i].destructive ? destructive : ordinary).append(i);
    auto addGroup = [&](const QList<int> &group) {
        if (phone)
            v->addSpacing(6);
        for (int i : group) {
            auto *row = new ActionRow(actions[i], phone, [routeRef, i] {
                // The pointer turns null when the route is destroyed, so a late activation is
                // ignored.
                if (*routeRef)
                    (*routeRef)->close(i);
            });
            rows->append(row);
            v->addWidget(row);
        }
        if (phone)
            v->addSpacing(6);
    };
    if (!ordinary.isEmpty())
        addGroup(ordinary);
    // The line only separates, so a list with one kind of action has none. The phone form adds no
    // space around it, because each group there brings its own 6 above and below.
    if (!ordinary.isEmpty() && !destructive.isEmpty()) {
        if (!phone)
            v->addSpacing(4);
        v->addWidget(new EdgeLine(phone ? 20 : 12));
        if (!phone)
            v->addSpacing(4);
    }
    if (!destructive.isEmpty())
        addGroup(destructive);
    *cancel = new PbxButton(PbxButtonKind::outlined, cancelLabel);
    if (phone) {
        auto *holder = new QVBoxLayout;
        holder->setContentsMargins(20, 4, 20, 0);
        (*cancel)->setMinimumHeightOverride(48);
        (*cancel)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        holder->addWidget(*cancel);
        v->addLayout(holder);
    } else {
        (*cancel)->setSmall(true);
        v->addSpacing(8);
        v->addWidget(*cancel, 0, Qt::AlignRight);
    }
    return column;
}

} // namespace

PbxActionsResult pbxActionsResult(const std::optional<std::any> &closedWith)
{
    if (!closedWith)
        return {};
    // Tested before the row index and matched by exact type. A header that closes with an empty
    // std::any yields neither a row nor a header value, so that result counts as dismissed.
    if (const auto *fromHeader = std::any_cast<HeaderValue>(&*closedWith))
        return PbxActionsResult{std::nullopt, fromHeader->value};
    return PbxActionsResult{pbxChosenIndex(closedWith), {}};
}

PbxRouteCloser pbxHeaderCloser(const std::shared_ptr<QPointer<PbxOverlayRoute>> &route)
{
    return [route](std::any value) {
        // A header may keep its closer and call it twice or too late; only a route that is still
        // open is closed.
        if (*route && !(*route)->isClosed())
            (*route)->close(HeaderValue{std::move(value)});
    };
}

QCoro::Task<PbxActionsResult>
showPbxDesktopActionsAt(QWidget *context, QList<PbxActionView> actions, PbxActionsExtras extras)
{
    auto routeRef = std::make_shared<QPointer<PbxOverlayRoute>>();
    QList<QWidget *> rows;
    PbxButton *cancel = nullptr;
    QWidget *column =
        actionsColumn(false, actions, extras, routeRef, &rows, &cancel, cancelText(context));
    DialogRoute *route = openRoute(context, Frame::desktopDialog, QSize(400, 0), column,
                                   QMargins(12, 16, 12, 12), true);
    *routeRef = route;
    // Cancelling dismisses the route without a row index. The phone form hands its button to
    // openChoiceSheet() instead of connecting it itself.
    QObject::connect(cancel, &PbxButton::clicked, route, [route] { route->dismiss(); });
    // The first row built (ordinary before destructive) takes the focus.
    if (!rows.isEmpty())
        rows.first()->setFocus(Qt::OtherFocusReason);
    else
        cancel->setFocus(Qt::OtherFocusReason);
    // The coroutine is suspended here until the route ends. The arguments were taken by value, so
    // the list and its extras stay in the coroutine's frame meanwhile.
    const std::optional<std::any> result = co_await route->result();
    co_return pbxActionsResult(result);
}

QCoro::Task<PbxActionsResult> showPbxActionsAt(QWidget *context, QList<PbxActionView> actions,
                                               PbxActionsExtras extras)
{
    if (desktopChoices())
        co_return co_await showPbxDesktopActionsAt(context, actions, extras);
    auto routeRef = std::make_shared<QPointer<PbxOverlayRoute>>();
    QList<QWidget *> rows;
    PbxButton *cancel = nullptr;
    QWidget *column =
        actionsColumn(true, actions, extras, routeRef, &rows, &cancel, cancelText(context));
    DialogRoute *route = openChoiceSheet(context, column, true, cancel);
    *routeRef = route;
    const std::optional<std::any> result = co_await route->result();
    co_return pbxActionsResult(result);
}

} // namespace halvestra
