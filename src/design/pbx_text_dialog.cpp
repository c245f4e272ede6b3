/*
 * Asks the user for one line of text and reports through an awaited bool whether it was accepted.
 * Both entry points build a field with a confirm and a cancel button, attach a TextForm to them
 * and wait for the route or panel to close. TextForm hands the trimmed text to the caller's
 * submit: an error keeps the form open with the message at the field, while no error closes it
 * with true. Cancelling gives false, and so does a close without a result.
 */
#include "design/pbx_text_dialog.h"

#include "design/pbx_dialog_parts.h"
#include "design/pbx_panel_dialog.h"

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

// "report.txt" has its last dot at 6, so {0, 6} selects "report"; "a.tar.gz" gives {0, 5}.
// ".profile" (dot at 0) and a name without a dot (-1) fall through to the whole text, and an empty
// text gives {0, 0}.
std::pair<int, int> pbxInitialTextSelection(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot >= 1)
        return {0, int(dot)};
    return {0, int(text.size())};
}

namespace {

// The one-field form of the text dialog and the text sheet: trims, submits, shows the error.
class TextForm : public QObject
{
public:
    TextForm(PbxTextField *field, PbxButton *confirm, PbxTextSubmit submit,
             std::function<void()> accepted, QObject *parent)
        : QObject(parent)
        , m_field(field)
        , m_confirm(confirm)
        , m_submit(std::move(submit))
        , m_accepted(std::move(accepted))
    {
        QObject::connect(field, &PbxTextField::textChanged, this, [this] { sync(); });
        QObject::connect(field, &PbxTextField::submitted, this, [this] { start(); });
        QObject::connect(confirm, &PbxButton::clicked, this, [this] { start(); });
        // Needed once here because text set before the form was built emitted its change before
        // the connection existed.
        sync();
    }

    // The button state is derived from the text and m_busy, so this has to run again after either
    // changes.
    void sync() { m_confirm->setEnabled(!m_field->text().trimmed().isEmpty() && !m_busy); }

    // Return in the field gets here even while confirm is disabled, hence the separate check for
    // blank text and a running submit.
    void start()
    {
        const QString trimmed = m_field->text().trimmed();
        if (trimmed.isEmpty() || m_busy)
            return;
        m_busy = true;
        m_field->setErrorText({});
        sync();
        run(trimmed);
    }

private:
    QCoro::Task<void> runTask(QString trimmed)
    {
        // The form may be deleted while submit runs, so after the wait no member may be touched
        // until this pointer has been checked.
        QPointer<TextForm> self(this);
        // The copy keeps the caller's function (and what it captured) alive while it runs, even
        // when the form is closed meanwhile.
        const PbxTextSubmit submit = m_submit;
        const std::optional<QString> error = co_await submit(trimmed);
        // A result that arrives after the form went away is dropped.
        if (!self)
            co_return;
        if (!error) {
            // This closes the dialog, so no member is used after it. m_busy stays true, which
            // keeps another Return from submitting again while the dialog goes away.
            m_accepted();
            co_return;
        }
        m_busy = false;
        m_field->setErrorText(*error);
        sync();
    }

    void run(QString trimmed)
    {
        // A failure of the caller's submit leaves the form busy (confirm disabled) until it is
        // closed; callers turn their own failures into error texts instead.
        unawaited(runTask(std::move(trimmed)),
                  [self = QPointer<TextForm>(this)](std::exception_ptr error) {
                      // The task can outlive the form, so the failure is stored only while the
                      // form still exists.
                      if (self)
                          self->m_failure = describeError(error);
                  });
    }

public:
    QString failure() const { return m_failure; }

private:
    PbxTextField *m_field;
    PbxButton *m_confirm;
    PbxTextSubmit m_submit;
    std::function<void()> m_accepted;
    // True from start() until an error text comes back; success leaves it set.
    bool m_busy = false;
    QString m_failure;
};

} // namespace

// The strings and submit are taken by value, so the coroutine's frame keeps them across the wait
// below.
QCoro::Task<bool> showPbxDesktopText(QWidget *context, QString title, QString fieldLabel,
                                     QString confirmLabel, QString cancelLabel,
                                     PbxTextSubmit submit, QString initial)
{
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setSpacing(0);
    v->addWidget(text(
        title, [](const PbxTheme &t) { return t.text.titleMedium; }, true));
    v->addSpacing(16);
    v->addWidget(text(fieldLabel, [](const PbxTheme &t) {
        return t.text.labelMedium.withColor(t.colors.textMuted);
    }));
    v->addSpacing(6);
    auto *field = new PbxTextField;
    field->setHint(fieldLabel);
    field->setText(initial);
    field->setAccessibleName(fieldLabel);
    const auto [start, length] = pbxInitialTextSelection(initial);
    // Comes after setText(), which drops any selection.
    field->edit()->setSelection(start, length);
    v->addWidget(field);
    v->addSpacing(20);
    auto *cancel = new PbxButton(PbxButtonKind::outlined, cancelLabel);
    cancel->setSmall(true);
    auto *confirm = new PbxButton(PbxButtonKind::filled, confirmLabel);
    confirm->setSmall(true);
    v->addWidget(new ButtonRow({cancel, confirm}));
    DialogRoute *route = openRoute(context, Frame::desktopDialog, QSize(420, 0), column,
                                   QMargins(24, 22, 24, 20), false);
    // Parented to column, so the form is destroyed with the dialog's content. It is built after
    // the route because its accepted callback closes that route.
    new TextForm(
        field, confirm, std::move(submit), [route] { route->close(true); }, column);
    QObject::connect(cancel, &PbxButton::clicked, route, [route] { route->close(false); });
    // OtherFocusReason keeps the selection made above, whereas a Tab or shortcut reason would
    // select the whole text.
    field->edit()->setFocus(Qt::OtherFocusReason);
    const std::optional<std::any> result = co_await route->result();
    // An empty result counts as false; a present one must hold a bool, or any_cast throws.
    co_return result &&std::any_cast<bool>(*result);
}

QCoro::Task<bool> showPbxTextSheet(QWidget *context, QString title, QString fieldLabel,
                                   QString confirmLabel, QString cancelLabel, PbxTextSubmit submit,
                                   QString initial)
{
    if (desktopChoices()) {
        // The task is made in its own statement: GCC 12 destroys a callable built inside a
        // co_await expression twice.
        auto desktop = showPbxDesktopText(context, title, fieldLabel, confirmLabel, cancelLabel,
                                          std::move(submit), initial);
        co_return co_await std::move(desktop);
    }
    // The task is made in its own statement: GCC 12 destroys a callable built inside a
    // co_await expression twice.
    auto panel = showPbxPanelAt(
        context,
        [&](const PbxPanelHandle &handle) -> QWidget * {
            auto *form = new QWidget;
            auto *v = new QVBoxLayout(form);
            v->setContentsMargins(20, 20, 20, 12);
            v->setSpacing(0);
            v->addWidget(text(
                title, [](const PbxTheme &t) { return t.text.titleMedium; }, true));
            v->addSpacing(16);
            auto *field = new PbxTextField;
            field->setText(initial);
            field->setAccessibleName(fieldLabel);
            v->addWidget(new PbxLabeled(fieldLabel, field));
            v->addSpacing(16);
            auto *confirm = new PbxButton(PbxButtonKind::filled, confirmLabel);
            confirm->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            auto *cancel = new PbxButton(PbxButtonKind::outlined, cancelLabel);
            cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            v->addWidget(confirm);
            v->addSpacing(8);
            v->addWidget(cancel);
            // submit is copied and handle is captured by value: the callbacks run after this
            // builder has returned, when its handle parameter may be gone.
            new TextForm(
                field, confirm, submit, [handle] { handle.close(true); }, form);
            QObject::connect(cancel, &PbxButton::clicked, form, [handle] { handle.close(false); });
            // The cursor goes after the initial text.
            field->edit()->setCursorPosition(int(initial.size()));
            // The form has no parent until it is returned, so focus is requested later from the
            // event loop. With field as the context object, the call is dropped if the field is
            // destroyed first.
            QMetaObject::invokeMethod(
                field, [field] { field->edit()->setFocus(Qt::OtherFocusReason); },
                Qt::QueuedConnection);
            return form;
        },
        QSize());
    const std::optional<std::any> result = co_await std::move(panel);
    co_return result &&std::any_cast<bool>(*result);
}

} // namespace halvestra
