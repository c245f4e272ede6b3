/*
 * Asks the user to confirm an action and hands the answer back as an awaitable bool. Both forms
 * build the same kind of column, put it into a route with the shared dialog pieces, connect each
 * button to close that route with true or false, and then wait for the route's result. The
 * coroutine goes no further until the route completes, so connections and focus have to be set up
 * before the wait.
 */
#include "design/pbx_confirm_dialog.h"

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

// Builds the column without a parent and hands the two buttons back through confirm and cancel,
// which must not be null. The clicks are left unconnected here because the route they close is
// opened only after the column exists.
QWidget *confirmColumn(bool phone, const QString &title, const QString &body,
                       const QString &confirmLabel, const QString &cancelLabel, char32_t icon,
                       const QList<PbxConfirmationPoint> &points, PbxButton **confirm,
                       PbxButton **cancel)
{
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setSpacing(0);
    // Only the phone form reads rich: an icon or at least one point gives it the larger title, a
    // cancel button at least 52 high and a gap of 10 instead of 8 between the buttons.
    const bool rich = icon || !points.isEmpty();
    if (phone) {
        v->addWidget(new PbxSheetGrabber, 0, Qt::AlignHCenter);
        v->addSpacing(12);
    }
    // An icon of 0 means none, and then the tile and the gap of 16 below it are both left out.
    if (icon) {
        if (phone) {
            v->addSpacing(4);
            v->addWidget(dangerTile(48, 14, 24, icon), 0, Qt::AlignLeft);
        } else {
            v->addWidget(dangerTile(40, 12, 20, icon), 0, Qt::AlignLeft);
        }
        v->addSpacing(16);
    }
    v->addWidget(text(
        title,
        [phone, rich](const PbxTheme &t) {
            return (phone && rich) ? t.text.titleLarge.resized(22, 28) : t.text.titleMedium;
        },
        true));
    v->addSpacing(6);
    v->addWidget(text(body, [phone](const PbxTheme &t) {
        return phone ? t.text.lead() : t.text.bodyMedium.withColor(t.colors.textMuted);
    }));
    for (int i = 0; i < points.size(); ++i) {
        // The first point stands further off the body than the points do from each other: three
        // points on a phone get gaps of 18, 14 and 14.
        v->addSpacing(phone ? (i == 0 ? 18 : 14) : (i == 0 ? 16 : 10));
        auto *pointText = text(points[i].text, [phone](const PbxTheme &t) {
            return phone ? t.text.bodyLarge.resized(15, 22) : t.text.bodyMedium;
        });
        v->addLayout(
            glyphRow(points[i].icon, phone ? 20 : 16, phone ? 1 : 2, phone ? 12 : 10, pointText));
    }
    v->addSpacing(24);
    *confirm = new PbxButton(PbxButtonKind::filled, confirmLabel);
    (*confirm)->setDestructive(true);
    *cancel = new PbxButton(PbxButtonKind::outlined, cancelLabel);
    // A phone stacks two full-width buttons with confirm on top. The desktop puts them side by
    // side with cancel first, so confirm ends up at the right edge.
    if (phone) {
        (*confirm)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        (*cancel)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (rich)
            (*cancel)->setMinimumHeightOverride(52);
        v->addWidget(*confirm);
        v->addSpacing(rich ? 10 : 8);
        v->addWidget(*cancel);
    } else {
        (*confirm)->setSmall(true);
        (*cancel)->setSmall(true);
        v->addWidget(new ButtonRow({*cancel, *confirm}));
    }
    return column;
}

} // namespace

QCoro::Task<bool> showPbxDesktopConfirm(QWidget *context, QString title, QString body,
                                        QString confirmLabel, QString cancelLabel, char32_t icon,
                                        QList<PbxConfirmationPoint> points)
{
    PbxButton *confirm = nullptr;
    PbxButton *cancel = nullptr;
    QWidget *column = confirmColumn(false, title, body, confirmLabel, cancelLabel, icon, points,
                                    &confirm, &cancel);
    // The height of 0 is not read for this frame kind; it follows from the content at the width of
    // 440, or less in a narrow window.
    DialogRoute *route = openRoute(context, Frame::desktopDialog, QSize(440, 0), column,
                                   QMargins(24, 24, 24, 20), true);
    QObject::connect(confirm, &PbxButton::clicked, route, [route] { route->close(true); });
    QObject::connect(cancel, &PbxButton::clicked, route, [route] { route->close(false); });
    // The cancel button holds the focus, so Enter or Space at once cancels.
    cancel->setFocus(Qt::OtherFocusReason);
    // A route that completes without a value counts as a refusal. The cast matches the bool given
    // to close above; a value of another type would make it throw.
    const std::optional<std::any> result = co_await route->result();
    co_return result &&std::any_cast<bool>(*result);
}

QCoro::Task<bool> showPbxConfirm(QWidget *context, QString title, QString body,
                                 QString confirmLabel, QString cancelLabel, char32_t icon,
                                 QList<PbxConfirmationPoint> points)
{
    if (desktopChoices())
        co_return co_await showPbxDesktopConfirm(context, title, body, confirmLabel, cancelLabel,
                                                 icon, points);
    PbxButton *confirm = nullptr;
    PbxButton *cancel = nullptr;
    QWidget *column = confirmColumn(true, title, body, confirmLabel, cancelLabel, icon, points,
                                    &confirm, &cancel);
    DialogRoute *route =
        openRoute(context, Frame::sheet, QSize(), column, QMargins(20, 8, 20, bottomInset()), true);
    QObject::connect(confirm, &PbxButton::clicked, route, [route] { route->close(true); });
    QObject::connect(cancel, &PbxButton::clicked, route, [route] { route->close(false); });
    // The route takes the focus itself, so neither button holds it when the sheet opens.
    route->setFocus(Qt::OtherFocusReason);
    const std::optional<std::any> result = co_await route->result();
    co_return result &&std::any_cast<bool>(*result);
}

} // namespace halvestra
