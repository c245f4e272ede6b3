/*
 * Runs the modal dialogs, sheets, panels and text prompts as coroutines that finish with the
 * user's choice. The general entry points first ask whether desktop forms are wanted and pass such
 * calls on; otherwise they build a bottom sheet themselves. Each form builds a column, wraps it in
 * a FrameBox inside a DialogRoute, hands the route to the overlay layer and awaits its result.
 * Buttons and rows answer by closing the route with a std::any, and the type put in there has to
 * match the any_cast after the wait. A route that ends without a value becomes false or nullopt.
 */
#include "design/pbx_dialogs.h"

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

namespace {

bool desktopChoices()
{
    return pbxDesktopChoices();
}

QString cancelText(QWidget *context)
{
    // The fallback covers std::logic_error alone; anything else thrown by the lookup reaches the
    // caller.
    try {
        return AppLocalizations::of(context).cancel();
    } catch (const std::logic_error &) {
        // A view outside any localisation scope (a tool or a test without the root view).
        return lookupAppLocalizations(u"en").cancel();
    }
}

// Decides two things that belong together: how DialogRoute places the content and which corners
// FrameBox rounds.
enum class Frame { desktopDialog, desktopPanel, sheet };

// The route of a dialog or sheet: a scrim, and the frame placed by its kind.
class DialogRoute : public PbxOverlayRoute
{
public:
    DialogRoute(QWidget *layer, Frame frame, QSize size)
        : PbxOverlayRoute(layer)
        , m_frame(frame)
        , m_size(size)
    {
        // The scrim is given as a function of the theme, so no fixed colour is stored here.
        setBarrier([](const PbxTheme &t) { return t.colors.scrim; });
    }

    QRect frameRect() const { return content() ? content()->geometry() : QRect(); }

protected:
    // Works from the route's present width and height and keeps no earlier geometry, so running it
    // again after a resize is enough to place the frame anew.
    void placeContent() override
    {
        QWidget *c = content();
        if (!c)
            return;
        const int W = width();
        const int H = height();
        switch (m_frame) {
        case Frame::desktopDialog: {
            // The 48 is a margin of 24 on both sides. A dialog 420 wide in a window 360 wide
            // shrinks to 312 at x = 24. Of m_size only the width counts for this kind.
            const int w = std::max(0, std::min(m_size.width(), W - 48));
            // The height is asked for at the width just chosen, because wrapped text grows taller
            // in a narrow dialog. A result of 0 or less means the content does not relate height
            // to width, and its size hint is used.
            const int h =
                std::min(c->heightForWidth(w) > 0 ? c->heightForWidth(w) : c->sizeHint().height(),
                         std::max(0, H - 48));
            c->setGeometry((W - w) / 2, (H - h) / 2, w, h);
            break;
        }
        case Frame::desktopPanel: {
            // A panel gets its requested size in both directions, limited by the window, and does
            // not shrink to its content.
            const QSize s = pbxDesktopPanelContentSize(m_size, size());
            c->setGeometry((W - s.width()) / 2, (H - s.height()) / 2, s.width(), s.height());
            break;
        }
        case Frame::sheet: {
            // As tall as the content, up to nine sixteenths of the height.
            const int natural =
                c->heightForWidth(W) > 0 ? c->heightForWidth(W) : c->sizeHint().height();
            // The multiplication comes first because 9 / 16 is 0 in integer arithmetic. With a
            // height of 640 the limit is 360, and a sheet of 200 keeps its 200 and sits at y =
            // 440.
            const int h = std::min(natural, H * 9 / 16);
            c->setGeometry(0, H - h, W, h);
            break;
        }
        }
    }

private:
    Frame m_frame;
    QSize m_size;
};

// The frame: raised surface, rounded 16 (dialogs) or 24 at the top (sheets), scrolling column.
class FrameBox : public PbxBox
{
public:
    // Moves the column into the frame, directly or inside a scroll area, and so takes it over: the
    // column is destroyed with the frame. The pointer kept in m_column is only for asking its
    // size.
    FrameBox(Frame frame, QWidget *column, QMargins margins, bool scroll)
        : PbxBox([](const PbxTheme &t) { return t.colors.raised; }, frame == Frame::sheet ? 24 : 16)
        , m_column(column)
        , m_margins(margins)
    {
        setTopCornersOnly(frame == Frame::sheet);
        setClipsChildren(true);
        setPbxAccessibleRole(this, PbxAccessibleRole::dialog);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        // The frame's margins are the whole inset: the column's layout adds none of its own.
        column->setContentsMargins(margins);
        if (QLayout *own = column->layout())
            own->setContentsMargins(0, 0, 0, 0);
        if (scroll) {
            auto *area = new QScrollArea;
            area->setFrameShape(QFrame::NoFrame);
            // Tab should stop at the rows and buttons, not at the area that scrolls them.
            area->setFocusPolicy(Qt::NoFocus);
            // Lets the area resize the column to its own width; without it the column would keep
            // its hinted width and its texts would not wrap to the dialog.
            area->setWidgetResizable(true);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->viewport()->setAutoFillBackground(false);
            area->setAutoFillBackground(false);
            // This call gives the column to the area and turns its background fill on as a side
            // effect. The line that turns the fill off has to stay below it.
            area->setWidget(column);
            // The scroll area fills its widget with the window colour; the frame paints instead.
            column->setAutoFillBackground(false);
            outer->addWidget(area);
        } else {
            outer->addWidget(column);
        }
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Bypasses the frame's own layout and asks the column, since a scroll area reports no height
    // for a width. Widgets without such a height answer with their size hint instead. placeContent
    // relies on this to size dialogs and sheets.
    int heightForWidth(int w) const override
    {
        // The column's own margins count too (totalHeightForWidth through the widget).
        const int h = m_column->hasHeightForWidth() ? m_column->heightForWidth(w) : -1;
        return h > 0 ? h : m_column->sizeHint().height();
    }
    QSize sizeHint() const override { return m_column->sizeHint(); }

private:
    QWidget *m_column;
    QMargins m_margins;
};

// Takes a finished column and returns the route, on which callers then connect buttons, set the
// focus and wait. The column is in the widget tree of the frame after this call, which is why
// callers set the focus on a button or field only afterwards.
DialogRoute *openRoute(QWidget *context, Frame frame, QSize size, QWidget *column, QMargins margins,
                       bool scroll)
{
    PbxOverlayLayer *layer = PbxOverlayLayer::of(context);
    auto *route = new DialogRoute(layer, frame, size);
    // Copies the theme choice of context to the route, so the dialog looks like the view that
    // opened it.
    setPbxTheme(route, pbxThemeOf(context));
    // Has to be given the same frame value as the route above, or the corners would not fit the
    // placement.
    route->setContent(new FrameBox(frame, column, margins, scroll));
    layer->adopt(route);
    return route;
}

// Makes a text view whose style is worked out from a theme when the function is called. Zero for
// maxLines means that no limit is set here.
PbxText *text(const QString &s, std::function<PbxTextStyle(const PbxTheme &)> style,
              bool heading = false, int maxLines = 0)
{
    auto *t = new PbxText(s);
    t->setStyleFn(std::move(style));
    if (heading)
        t->setHeading(true);
    if (maxLines)
        t->setMaxLines(maxLines);
    return t;
}

// A square tile with a centred glyph in the danger colours. It is hidden from assistive technology
// because the title beside it carries the meaning.
QWidget *dangerTile(int size, int radius, int glyphSize, char32_t glyph)
{
    auto *tile = new PbxBox([](const PbxTheme &t) { return t.colors.dangerSoft; }, radius);
    tile->setFixedSize(size, size);
    auto *l = new QVBoxLayout(tile);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new PbxIcon(glyph, glyphSize, [](const PbxTheme &t) { return t.colors.danger; }),
                 0, Qt::AlignCenter);
    setPbxAccessibleRole(tile, PbxAccessibleRole::hidden);
    return tile;
}

// A glyph beside wrapping text, the glyph lowered to sit on the first line.
QHBoxLayout *glyphRow(char32_t glyph, int glyphSize, int lower, int gap, QWidget *textView)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(gap);
    auto *iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, lower, 0, 0);
    iconColumn->addWidget(
        new PbxIcon(glyph, glyphSize, [](const PbxTheme &t) { return t.colors.textMuted; }));
    // Without the stretch the glyph would be centred against a text of several lines.
    iconColumn->addStretch();
    row->addLayout(iconColumn);
    row->addWidget(textView, 1);
    return row;
}

// A right-aligned line of buttons that wraps to another line when short of width.
class ButtonRow : public QWidget
{
public:
    explicit ButtonRow(QList<QWidget *> buttons)
        : m_buttons(std::move(buttons))
    {
        // The buttons are placed by hand in place and not by a layout, so they have to be made
        // children here.
        for (QWidget *b : m_buttons)
            b->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return place(w, false); }
    QSize sizeHint() const override
    {
        // Describes the unwrapped row. The 8 added for the last button is removed at the end, and
        // an empty list gives 0 and not -8.
        int w = 0;
        int h = 0;
        for (QWidget *b : m_buttons) {
            w += b->sizeHint().width() + 8;
            h = std::max(h, b->sizeHint().height());
        }
        return QSize(std::max(0, w - 8), h);
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    // Splits the buttons into lines and returns the total height; only with apply does it touch
    // geometry. Buttons of 90 and 120, both 36 high, need 218 with their gap. In a width of 200
    // they therefore take two lines, starting at x = 110 and x = 80, and the result is 36 + 8 + 36
    // = 80.
    int place(int width, bool apply) const
    {
        QList<QList<QWidget *>> lines{QList<QWidget *>()};
        int used = 0;
        for (QWidget *b : m_buttons) {
            const int w = b->sizeHint().width();
            // The check for an empty line lets an oversized button start a line of its own without
            // first closing an empty one.
            if (!lines.last().isEmpty() && used + 8 + w > width) {
                lines.append(QList<QWidget *>());
                used = 0;
            }
            used += (lines.last().isEmpty() ? 0 : 8) + w;
            lines.last().append(b);
        }
        int y = 0;
        for (const auto &line : lines) {
            int lineWidth = 0;
            int lineHeight = 0;
            for (QWidget *b : line) {
                lineWidth += b->sizeHint().width() + (lineWidth ? 8 : 0);
                lineHeight = std::max(lineHeight, b->sizeHint().height());
            }
            // Starting at the leftover width aligns the line to the right.
            int x = width - lineWidth;
            for (QWidget *b : line) {
                if (apply)
                    b->setGeometry(x, y, b->sizeHint().width(), lineHeight);
                x += b->sizeHint().width() + 8;
            }
            y += lineHeight + 8;
        }
        // Drops the gap added after the last line. With no buttons the single empty line adds 0 +
        // 8, and the result is 0.
        return std::max(0, y - 8);
    }

    QList<QWidget *> m_buttons;
};

// One row of an action list (dialog or sheet).
class ActionRow : public QWidget
{
public:
    ActionRow(const PbxActionView &action, bool phone, std::function<void()> onTap)
        : m_action(action)
        , m_phone(phone)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("pbx-action-row"));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(pbxRowName(action.label, action.detail));
        setPbxAccessibleRole(this, PbxAccessibleRole::button);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Height and contents are settled at construction, so no later layout pass has to measure
        // the row again.
        setFixedHeight(sizeHint().height());
    }

    QSize sizeHint() const override
    {
        const bool detail = !m_action.detail.isEmpty();
        if (m_phone)
            return QSize(300, detail ? std::max(52, 12 + 22 + 18 + 12) : 52);
        return QSize(300, detail ? std::max(52, 8 + 20 + 16 + 8) : 40);
    }

    bool hovered = false;
    bool keyboardFocus = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const PbxTheme &theme = pbxThemeOf(this);
        const PbxColors &c = theme.colors;
        if (!m_phone) {
            QColor bg = Qt::transparent;
            // keyboardFocus is not cleared when the focus leaves, so it counts only together with
            // hasFocus.
            if (hasFocus() && keyboardFocus)
                bg = c.primarySoft;
            else if (underMouse())
                bg = c.muted;
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(shape, bg);
        } else if (underMouse() || (hasFocus() && keyboardFocus)) {
            // On a phone the hover colour wins over the focus colour; on the desktop it is the
            // other way round.
            painter.fillRect(rect(), underMouse() ? c.muted : c.primarySoft);
        }
        const int inset = m_phone ? 20 : 12;
        const int glyph = m_phone ? 20 : 18;
        const int gap = m_phone ? 16 : 12;
        const bool detail = !m_action.detail.isEmpty();
        const qreal labelLine = m_phone ? 22 : 20;
        const qreal detailLine = m_phone ? 18 : 16;
        const qreal block = labelLine + (detail ? detailLine : 0);
        // With a height of 64 and a block of 40 centring gives the same 12. A phone row without a
        // detail starts at (52 - 22) / 2 = 15.
        const qreal top = (m_phone && detail) ? 12 : (height() - block) / 2;
        const QColor glyphColor = m_action.destructive ? c.danger : c.textMuted;
        // Centres the glyph on the label line and not on the whole row, so it stays beside the
        // label when a detail follows below.
        paintPbxIcon(painter, QRectF(inset, top + (labelLine - glyph) / 2, glyph, glyph),
                     m_action.icon, glyph, glyphColor);
        PbxTextStyle label = m_phone ? theme.text.bodyLarge.withLineHeight(22)
                                     : theme.text.bodyMedium.withWeight(500);
        if (m_phone)
            label = label.withWeight(m_action.destructive ? 500 : 400);
        label = label.withColor(m_action.destructive ? c.danger : c.text);
        // On a phone the text starts at 20 + 20 + 16 = 56, and a row 300 wide leaves it 224.
        const qreal x = inset + glyph + gap;
        const qreal w = width() - x - inset;
        paintPbxLine(painter, QRectF(x, top, w, labelLine), m_action.label, label);
        if (detail) {
            const PbxTextStyle d =
                m_phone ? theme.text.bodySmall.resized(13, 18) : theme.text.bodySmall;
            paintPbxLine(painter, QRectF(x, top + labelLine, w, detailLine), m_action.detail, d);
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the row does nothing, so a press can still be taken back. The callback
        // comes last because it may close the route this row belongs to.
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // A held key sends repeats, and these are passed to the base class so that one long press
        // triggers at most one action.
        if (!event->isAutoRepeat() &&
            (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
             event->key() == Qt::Key_Space)) {
            if (m_onTap)
                m_onTap();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        // Remembers how the focus arrived, so the highlight can be kept to keyboard use.
        keyboardFocus = isKeyboardFocusReason(event->reason());
        update();
    }
    void focusOutEvent(QFocusEvent *) override { update(); }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    PbxActionView m_action;
    bool m_phone;
    std::function<void()> m_onTap;
};

// A line along the bottom or top edge of a block.
class EdgeLine : public QWidget
{
public:
    explicit EdgeLine(int inset)
        : m_inset(inset)
    {
        setObjectName(QStringLiteral("pbx-divider"));
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The inset is taken off both ends, and the max prevents a negative width in a very narrow
        // widget.
        p.fillRect(QRect(m_inset, 0, std::max(0, width() - 2 * m_inset), 1),
                   pbxColorsOf(this).border);
    }

private:
    int m_inset;
};

int bottomInset()
{
    // The larger of 12 and the system's bottom inset (none on this system).
    return 12;
}

// Fills a fresh column and returns the two buttons through confirm and cancel. Both pointers are
// written without a check, so callers pass real addresses. Nothing is connected yet, because the
// route to be closed does not exist at this point.
QWidget *confirmColumn(bool phone, const QString &title, const QString &body,
                       const QString &confirmLabel, const QString &cancelLabel, char32_t icon,
                       const QList<PbxConfirmationPoint> &points, PbxButton **confirm,
                       PbxButton **cancel)
{
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setSpacing(0);
    // Marks the fuller form with an icon or points. It changes only the phone layout: a larger
    // title, a taller cancel button and a wider gap between the buttons.
    const bool rich = icon || !points.isEmpty();
    if (phone) {
        v->addWidget(new PbxSheetGrabber, 0, Qt::AlignHCenter);
        v->addSpacing(12);
    }
    // Zero stands for no icon and leaves out both the tile and its gap.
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
        // The gap before the first point sets the list off from the body; on the desktop two
        // points get 16 and then 10.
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
    // On a phone confirm lies above cancel and both fill the width. On the desktop ButtonRow
    // aligns them to the right, with confirm last and so outermost, and wraps them when labels are
    // long.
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

PbxPanelHandle::PbxPanelHandle(PbxOverlayRoute *route)
    : m_route(route)
{}

// Completes the route with a value. Whoever awaits the panel has to cast to exactly this type.
// Does nothing when the handle has no route.
void PbxPanelHandle::close(std::any result) const
{
    if (m_route)
        m_route->close(std::move(result));
}

// Ends the route without handing over a value, in contrast to close.
void PbxPanelHandle::dismiss() const
{
    if (m_route)
        m_route->dismiss();
}

// Limits each direction on its own and keeps 48 of the window free. A panel of 900 x 500 in a
// window of 800 x 600 becomes 752 x 500; a window smaller than 48 gives 0 and not a negative size.
QSize pbxDesktopPanelContentSize(QSize desktopSize, QSize window)
{
    return QSize(std::max(0, std::min(desktopSize.width(), window.width() - 48)),
                 std::max(0, std::min(desktopSize.height(), window.height() - 48)));
}

// Returns start and length of the part to preselect, leaving out a file extension so that typing
// replaces only the name. "report.pdf" gives {0, 6} and "archive.tar.gz" gives {0, 11}, as the
// last dot counts.
std::pair<int, int> pbxInitialTextSelection(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 does not begin an extension: ".profile" is selected whole as {0, 8}. So
    // is a text without a dot, where dot is -1, and an empty text gives {0, 0}.
    if (dot >= 1)
        return {0, int(dot)};
    return {0, int(text.size())};
}

// The texts are taken by value because the coroutine outlives the call that starts it. context is
// used only before the wait.
QCoro::Task<bool> showPbxDesktopConfirm(QWidget *context, QString title, QString body,
                                        QString confirmLabel, QString cancelLabel, char32_t icon,
                                        QList<PbxConfirmationPoint> points)
{
    PbxButton *confirm = nullptr;
    PbxButton *cancel = nullptr;
    QWidget *column = confirmColumn(false, title, body, confirmLabel, cancelLabel, icon, points,
                                    &confirm, &cancel);
    // The width of 440 includes the margins, so 392 is left for the content. The 0 stands for a
    // height that follows from the content.
    DialogRoute *route = openRoute(context, Frame::desktopDialog, QSize(440, 0), column,
                                   QMargins(24, 24, 24, 20), true);
    // Naming route as context object drops the connection when the route goes, so the captured
    // pointer is not used afterwards.
    QObject::connect(confirm, &PbxButton::clicked, route, [route] { route->close(true); });
    QObject::connect(cancel, &PbxButton::clicked, route, [route] { route->close(false); });
    // The cancel button holds the focus, so Enter or Space at once cancels.
    cancel->setFocus(Qt::OtherFocusReason);
    // Suspends until the route completes, whether through a button or otherwise. An empty result
    // means that no button answered, and it counts as no.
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
    // Sets the focus on the sheet itself, unlike the desktop form, which sets it on cancel.
    route->setFocus(Qt::OtherFocusReason);
    const std::optional<std::any> result = co_await route->result();
    co_return result &&std::any_cast<bool>(*result);
}

namespace {

// A row of the phone option sheet.
class OptionSheetRow : public QWidget
{
public:
    // Builds the optional leading view, then fixes the row's height to the largest of the
    // requested minimum, the text and that view. onTap is run on a release inside the row.
    OptionSheetRow(const PbxOptionView &option, bool selected, int minHeight,
                   std::function<void()> onTap)
        : m_option(option)
        , m_selected(selected)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("pbx-option-row"));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(pbxRowName(option.label, option.detail));
        setPbxAccessibleRole(this, PbxAccessibleRole::button);
        setPbxAccessibleSelected(this, selected);
        if (option.leading) {
            m_leading = option.leading(this);
            // The builder gets the row as parent but need not use it; this makes the row the owner
            // either way. A builder may also return null, and the row is then laid out without a
            // leading view.
            if (m_leading && m_leading->parent() != this)
                m_leading->setParent(this);
        }
        const int content = 22 + (option.detail.isEmpty() ? 0 : 18);
        // The 20 is 10 of padding above and below. A row with a detail comes to 40 + 20 = 60, so
        // it exceeds a minimum of 56; one without a detail keeps the minimum.
        int h = std::max(minHeight, content + 20);
        if (m_leading)
            h = std::max(h, m_leading->sizeHint().height() + 20);
        setFixedHeight(h);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // The leading view is in no layout, so it is placed here at its hinted size. paintEvent reads
    // the same hint to find where the text begins.
    void resizeEvent(QResizeEvent *) override
    {
        if (m_leading) {
            const QSize s = m_leading->sizeHint();
            m_leading->setGeometry(20, (height() - s.height()) / 2, s.width(), s.height());
        }
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const PbxTheme &theme = pbxThemeOf(this);
        const PbxColors &c = theme.colors;
        if (m_selected)
            painter.fillRect(rect(), c.primarySoft);
        qreal x = 20;
        // A leading view 40 wide moves the text from 20 to 74.
        if (m_leading)
            x += m_leading->sizeHint().width() + 14;
        // A selected row keeps 28 more free on the right for the check mark and its gap: in a
        // width of 360 the text ends at 312 instead of 340.
        const qreal right = width() - 20 - (m_selected ? 20 + 8 : 0);
        const bool detail = !m_option.detail.isEmpty();
        const qreal top = (height() - (22 + (detail ? 18 : 0))) / 2.0;
        paintPbxLine(painter, QRectF(x, top, right - x, 22), m_option.label,
                     theme.text.bodyLarge.withLineHeight(22)
                         .withWeight(m_selected ? 600 : 500)
                         .withColor(m_selected ? c.onPrimarySoft : c.text));
        if (detail)
            paintPbxLine(painter, QRectF(x, top + 22, right - x, 18), m_option.detail,
                         theme.text.bodySmall.resized(13, 18).withColor(m_selected ? c.onPrimarySoft
                                                                                   : c.textMuted));
        if (m_selected)
            paintPbxIcon(painter, QRectF(width() - 20 - 20, (height() - 20) / 2.0, 20, 20),
                         lucide::check, 20, c.primary);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    PbxOptionView m_option;
    bool m_selected;
    std::function<void()> m_onTap;
    QWidget *m_leading = nullptr;
};

} // namespace

// Lets the user choose one option and returns its position in options, or nullopt when nothing was
// chosen. The desktop shows a menu at the given anchor, or at context without one; the phone shows
// a sheet. A selectedIndex outside the list, such as -1, marks no row.
QCoro::Task<std::optional<int>> showPbxOptionsAt(QWidget *context, QList<PbxOptionView> options,
                                                 int selectedIndex, QString title,
                                                 PbxOptionsExtras extras)
{
    if (desktopChoices())
        co_return co_await showPbxMenuAt(extras.anchor ? extras.anchor : context, title, options,
                                         selectedIndex, extras.footnote, extras.footnoteIcon);
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setSpacing(0);
    v->addWidget(new PbxSheetGrabber, 0, Qt::AlignHCenter);
    v->addSpacing(12);
    auto *head = new QVBoxLayout;
    head->setContentsMargins(20, 4, 20, 8);
    head->setSpacing(0);
    head->addWidget(text(
        title, [](const PbxTheme &t) { return t.text.titleMedium.resized(20, 26); }, true));
    if (!extras.subtitle.isEmpty()) {
        head->addSpacing(2);
        head->addWidget(text(extras.subtitle, [](const PbxTheme &t) {
            return t.text.bodyMedium.withColor(t.colors.textMuted);
        }));
    }
    v->addLayout(head);
    const bool anyDetail = std::any_of(options.begin(), options.end(),
                                       [](const PbxOptionView &o) { return !o.detail.isEmpty(); });
    // The rows need the route, but the route is opened only after the rows are built. This shared
    // pointer closes the gap: the rows copy it now and it is filled in after openRoute. As a
    // QPointer it turns null when the route is destroyed, and a late tap then does nothing.
    auto routeRef = std::make_shared<QPointer<PbxOverlayRoute>>();
    for (int i = 0; i < options.size(); ++i) {
        // One detail raises the minimum for the whole list, so rows without a detail do not look
        // cramped beside the others. A row with a leading view gets 64 regardless.
        const int minHeight = options[i].leading ? 64 : anyDetail ? 56 : 52;
        v->addWidget(new OptionSheetRow(options[i], i == selectedIndex, minHeight, [routeRef, i] {
            if (*routeRef)
                (*routeRef)->close(i);
        }));
    }
    if (!extras.footnote.isEmpty()) {
        auto *foot = new QVBoxLayout;
        foot->setContentsMargins(20, 8, 20, 0);
        foot->setSpacing(0);
        // No inset is needed, since the layout around the line already keeps 20 free on both
        // sides.
        foot->addWidget(new EdgeLine(0));
        foot->addSpacing(14);
        auto *note = text(extras.footnote,
                          [](const PbxTheme &t) { return t.text.bodySmall.resized(13, 19); });
        if (extras.footnoteIcon)
            foot->addLayout(glyphRow(extras.footnoteIcon, 16, 1, 10, note));
        else
            foot->addWidget(note);
        v->addLayout(foot);
    }
    PbxButton *close = nullptr;
    if (!extras.closeLabel.isEmpty()) {
        auto *holder = new QVBoxLayout;
        holder->setContentsMargins(20, 16, 20, 0);
        close = new PbxButton(PbxButtonKind::outlined, extras.closeLabel);
        close->setMinimumHeightOverride(52);
        close->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        holder->addWidget(close);
        v->addLayout(holder);
    }
    // The side margins are 0 so that the selected row's colour reaches both edges; head, rows,
    // footnote and button bring their own 20.
    DialogRoute *route =
        openRoute(context, Frame::sheet, QSize(), column, QMargins(0, 8, 0, bottomInset()), false);
    *routeRef = route;
    if (close)
        QObject::connect(close, &PbxButton::clicked, route, [route] { route->dismiss(); });
    route->setFocus(Qt::OtherFocusReason);
    const std::optional<std::any> result = co_await route->result();
    // Closing the sheet without a choice gives nullopt, which callers can tell apart from option
    // 0.
    if (!result)
        co_return std::nullopt;
    co_return std::any_cast<int>(*result);
}

namespace {

// Builds the title block, the optional header, the action rows and the cancel button, for both the
// dialog and the sheet. rows receives the rows in the order shown. Each row keeps the plain
// routeRef pointer, so its target has to live as long as the rows can be tapped; the callers hold
// it in their coroutine while they wait.
QWidget *actionsColumn(bool phone, const QList<PbxActionView> &actions,
                       const PbxActionsExtras &extras, QPointer<PbxOverlayRoute> *routeRef,
                       QList<QWidget *> *rows, PbxButton **cancel, const QString &cancelLabel)
{
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setSpacing(0);
    if (phone) {
        v->addWidget(new PbxSheetGrabber, 0, Qt::AlignHCenter);
        v->addSpacing(12);
    }
    // The leading view belongs to this block and is created only when there is a title or a note.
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
    // header is a factory and not a finished widget, so nothing is created for a call that shows
    // no header.
    if (extras.header) {
        if (phone) {
            auto *h = new QVBoxLayout;
            h->setContentsMargins(12, 0, 12, 8);
            h->addWidget(extras.header());
            v->addLayout(h);
            v->addWidget(new EdgeLine(0));
        } else {
            v->addWidget(extras.header());
            v->addSpacing(8);
        }
    }
    // Destructive actions move behind the ordinary ones, but each group stores positions in the
    // original list. For Delete, Rename and Archive with only Delete destructive, the groups are
    // {1, 2} and {0}: Delete is shown last and still returns 0.
    QList<int> ordinary;
    QList<int> destructive;
    for (int i = 0; i < actions.size(); ++i)
        (actions[i].destructive ? destructive : ordinary).append(i);
    auto addGroup = [&](const QList<int> &group) {
        if (phone)
            v->addSpacing(6);
        for (int i : group) {
            auto *row = new ActionRow(actions[i], phone, [routeRef, i] {
                // Reads the route at the time of the tap; while the column is being built the
                // pointer is still empty.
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
    // The line separates two groups, so it is left out when either one is empty. Its inset equals
    // the rows' own, which lines it up with their glyphs.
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
    // The phone's cancel button fills the width inside its own margins of 20, while the desktop's
    // is small and sits at the right.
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

// The desktop form of the action list. It returns the position of the chosen action in actions, or
// nullopt after cancel or another end without a value.
QCoro::Task<std::optional<int>>
showPbxDesktopActionsAt(QWidget *context, QList<PbxActionView> actions, PbxActionsExtras extras)
{
    // Held here for the whole wait, because the rows know only the plain pointer inside it.
    auto routeRef = std::make_shared<QPointer<PbxOverlayRoute>>();
    QList<QWidget *> rows;
    PbxButton *cancel = nullptr;
    QWidget *column =
        actionsColumn(false, actions, extras, routeRef.get(), &rows, &cancel, cancelText(context));
    DialogRoute *route = openRoute(context, Frame::desktopDialog, QSize(400, 0), column,
                                   QMargins(12, 16, 12, 12), true);
    *routeRef = route;
    // Cancel dismisses and does not close with a value, since each int would stand for an action.
    QObject::connect(cancel, &PbxButton::clicked, route, [route] { route->dismiss(); });
    // The first row built (ordinary before destructive) takes the focus.
    if (!rows.isEmpty())
        rows.first()->setFocus(Qt::OtherFocusReason);
    else
        cancel->setFocus(Qt::OtherFocusReason);
    const std::optional<std::any> result = co_await route->result();
    if (!result)
        co_return std::nullopt;
    co_return std::any_cast<int>(*result);
}

QCoro::Task<std::optional<int>> showPbxActionsAt(QWidget *context, QList<PbxActionView> actions,
                                                 PbxActionsExtras extras)
{
    // The phone form below differs in its frame and margins and in giving the focus to the route
    // instead of the first row.
    if (desktopChoices())
        co_return co_await showPbxDesktopActionsAt(context, actions, extras);
    auto routeRef = std::make_shared<QPointer<PbxOverlayRoute>>();
    QList<QWidget *> rows;
    PbxButton *cancel = nullptr;
    QWidget *column =
        actionsColumn(true, actions, extras, routeRef.get(), &rows, &cancel, cancelText(context));
    DialogRoute *route =
        openRoute(context, Frame::sheet, QSize(), column, QMargins(0, 8, 0, bottomInset()), true);
    *routeRef = route;
    QObject::connect(cancel, &PbxButton::clicked, route, [route] { route->dismiss(); });
    route->setFocus(Qt::OtherFocusReason);
    const std::optional<std::any> result = co_await route->result();
    if (!result)
        co_return std::nullopt;
    co_return std::any_cast<int>(*result);
}

// Shows any widget the builder makes as a panel and passes the closing value on untouched, so its
// type is a matter between the panel and the caller.
QCoro::Task<std::optional<std::any>>
showPbxDesktopPanelAt(QWidget *context, PbxPanelBuilder builder, QSize desktopSize)
{
    PbxOverlayLayer *layer = PbxOverlayLayer::of(context);
    // The route comes before its content here, because the builder needs a handle to it for
    // closing the panel from inside. That is why openRoute, which expects a finished column, is
    // not used.
    auto *route = new DialogRoute(layer, Frame::desktopPanel, desktopSize);
    setPbxTheme(route, pbxThemeOf(context));
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(builder(PbxPanelHandle(route)));
    // No margins and no scrolling are added; the panel's own widget takes care of both.
    route->setContent(new FrameBox(Frame::desktopPanel, column, QMargins(), false));
    layer->adopt(route);
    route->setFocus(Qt::OtherFocusReason);
    co_return co_await route->result();
}

QCoro::Task<std::optional<std::any>> showPbxPanelAt(QWidget *context, PbxPanelBuilder builder,
                                                    QSize desktopSize)
{
    if (desktopChoices()) {
        // The task is made in its own statement: GCC 12 destroys a callable built inside a
        // co_await expression twice.
        auto desktop = showPbxDesktopPanelAt(context, std::move(builder), desktopSize);
        co_return co_await std::move(desktop);
    }
    // The sheet form follows the same order as the desktop panel: route, theme, content built with
    // the handle, and only then the layer. desktopSize plays no part in it.
    PbxOverlayLayer *layer = PbxOverlayLayer::of(context);
    auto *route = new DialogRoute(layer, Frame::sheet, QSize());
    setPbxTheme(route, pbxThemeOf(context));
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(builder(PbxPanelHandle(route)));
    route->setContent(new FrameBox(Frame::sheet, column, QMargins(), false));
    layer->adopt(route);
    // Takes the focus after the builder has run, so a panel that wants it on one of its own
    // controls has to ask for it later than this.
    route->setFocus(Qt::OtherFocusReason);
    co_return co_await route->result();
}

namespace {

// The one-field form of the text dialog and the text sheet: trims, submits, shows the error.
class TextForm : public QObject
{
public:
    // Connects itself to the field and the button and needs no further calls. The parent decides
    // its lifetime, so it should be the widget that holds both, since their pointers are kept here
    // without ownership. accepted is run after a successful submit.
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
        sync();
    }

    // Confirm is available only with some text other than spaces and while no submit is running.
    // It has to be called after each change to m_busy.
    void sync() { m_confirm->setEnabled(!m_field->text().trimmed().isEmpty() && !m_busy); }

    void start()
    {
        const QString trimmed = m_field->text().trimmed();
        // Repeats the conditions of sync because Enter in the field also leads here, and that path
        // does not pass the disabled button.
        if (trimmed.isEmpty() || m_busy)
            return;
        m_busy = true;
        // Clears the error of the previous try, so it does not stand beside one that is still
        // running.
        m_field->setErrorText({});
        sync();
        run(trimmed);
    }

private:
    QCoro::Task<void> runTask(QString trimmed)
    {
        // Taken before the wait; afterwards it is the only way to tell whether this object still
        // exists.
        QPointer<TextForm> self(this);
        // The copy keeps the caller's function (and what it captured) alive while it runs, even
        // when the form is closed meanwhile.
        const PbxTextSubmit submit = m_submit;
        const std::optional<QString> error = co_await submit(trimmed);
        // A result that arrives after the form went away is dropped.
        if (!self)
            co_return;
        // No error text means success. An error that is present but empty still counts as a
        // failure and keeps the form open.
        if (!error) {
            // m_busy stays true here, so a second Enter cannot submit again while the form closes.
            // Nothing of the form is used after the callback, which may end it.
            m_accepted();
            co_return;
        }
        // Frees the form for another try, with the entered text still in the field.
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
    // True from the start of a submit until it reports an error, which keeps to one submit at a
    // time.
    bool m_busy = false;
    // Describes an exception that came out of submit; errors returned as text go to the field
    // instead.
    QString m_failure;
};

} // namespace

// The desktop prompt for one text. It returns true once submit has accepted the trimmed text and
// false after cancel or an end without a value. A refused text keeps the dialog open with the
// error shown.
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
    // Has to follow setText, which would clear a selection made earlier. For a file name only the
    // part before the extension is selected.
    const auto [start, length] = pbxInitialTextSelection(initial);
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
    // Created after the route because the success callback closes it. The form needs no variable:
    // the column is its parent and destroys it.
    new TextForm(
        field, confirm, std::move(submit), [route] { route->close(true); }, column);
    QObject::connect(cancel, &PbxButton::clicked, route, [route] { route->close(false); });
    // The focus goes to the inner edit, so typing at once replaces the selected part.
    field->edit()->setFocus(Qt::OtherFocusReason);
    const std::optional<std::any> result = co_await route->result();
    co_return result &&std::any_cast<bool>(*result);
}

QCoro::Task<bool> showPbxTextSheet(QWidget *context, QString title, QString fieldLabel,
                                   QString confirmLabel, QString cancelLabel, PbxTextSubmit submit,
                                   QString initial)
{
    // The desktop form takes over the submit function, so submit is empty from here on in this
    // branch.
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
            // submit is copied and not moved, and the form belongs to the widget it serves, so
            // both go away together.
            new TextForm(
                field, confirm, submit, [handle] { handle.close(true); }, form);
            // Closes with false and not without a value; the caller sees the same answer either
            // way.
            QObject::connect(cancel, &PbxButton::clicked, form, [handle] { handle.close(false); });
            // The cursor goes after the initial text.
            field->edit()->setCursorPosition(int(initial.size()));
            // Delayed through the event loop because showPbxPanelAt gives the focus to the route
            // right after this builder returns; a direct call would lose it again. With field as
            // context object the call is dropped if the field is gone by then.
            QMetaObject::invokeMethod(
                field, [field] { field->edit()->setFocus(Qt::OtherFocusReason); },
                Qt::QueuedConnection);
            return form;
        },
        QSize());
    // The panel returns whatever it was closed with, and here both handlers pass a bool.
    const std::optional<std::any> result = co_await std::move(panel);
    co_return result &&std::any_cast<bool>(*result);
}

// Passes a short message with an optional action to the overlay layer and returns at once; unlike
// the dialogs there is no result to wait for.
void showPbxSnack(QWidget *context, const QString &text, const QString &actionLabel,
                  std::function<void()> onAction)
{
    PbxOverlayLayer::of(context)->showSnack(text, actionLabel, std::move(onAction));
}

} // namespace halvestra
