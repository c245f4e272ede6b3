/*
 * Builds modal dialogs and sheets around a column of widgets supplied by the caller. openRoute
 * wraps the column in a FrameBox, gives that to a DialogRoute and hands the route to the overlay
 * layer; the route then places the frame by asking for its height at a chosen width. That question
 * passes from the route to the frame and on to the column with its wrapping rows, so each link has
 * to keep answering it. The remaining pieces are rows and small builders that fill such a column.
 */
#pragma once

// The pieces the dialog kinds share: the route, the frame, the rows and the small helpers. Only
// the dialog files of the design system include this.

#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_choice_views.h"
#include "design/pbx_icon.h"
#include "design/pbx_labeled.h"
#include "design/pbx_menu.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_panel_dialog.h"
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

namespace halvestra::dialog_parts {

inline bool desktopChoices()
{
    return pbxDesktopChoices();
}

inline QString cancelText(QWidget *context)
{
    // Only a std::logic_error leads to the English fallback; an exception of another type leaves
    // the function.
    try {
        return AppLocalizations::of(context).cancel();
    } catch (const std::logic_error &) {
        // A view outside any localisation scope (a tool or a test without the root view).
        return lookupAppLocalizations(u"en").cancel();
    }
}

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
        setBarrier([](const PbxTheme &t) { return t.colors.scrim; });
    }

    QRect frameRect() const { return content() ? content()->geometry() : QRect(); }

protected:
    // Sets the frame's geometry from the route's current size, so it has to run again when that
    // size changes. Without content there is nothing to place.
    void placeContent() override
    {
        QWidget *c = content();
        if (!c)
            return;
        const int W = width();
        const int H = height();
        switch (m_frame) {
        case Frame::desktopDialog: {
            // Leaves at least 24 free on each side: a width of 440 stays 440 in a window 1000 wide
            // and starts at x = 280, while a window 400 wide gives 352 starting at 24. The outer
            // max keeps a window under 48 from producing a negative width.
            const int w = std::max(0, std::min(m_size.width(), W - 48));
            const int h =
                std::min(c->heightForWidth(w) > 0 ? c->heightForWidth(w) : c->sizeHint().height(),
                         std::max(0, H - 48));
            c->setGeometry((W - w) / 2, (H - h) / 2, w, h);
            break;
        }
        case Frame::desktopPanel: {
            const QSize s = pbxDesktopPanelContentSize(m_size, size());
            c->setGeometry((W - s.width()) / 2, (H - s.height()) / 2, s.width(), s.height());
            break;
        }
        case Frame::sheet: {
            // As tall as the content, up to nine sixteenths of the height.
            const int natural =
                c->heightForWidth(W) > 0 ? c->heightForWidth(W) : c->sizeHint().height();
            // With integers the product has to come before the division, since 9 / 16 alone would
            // be 0. A height of 800 caps the sheet at 450, which puts its top at 350.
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
            // Keeps the scroll area itself out of the focus order, so Tab goes to the controls
            // inside it.
            area->setFocusPolicy(Qt::NoFocus);
            area->setWidgetResizable(true);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->viewport()->setAutoFillBackground(false);
            area->setAutoFillBackground(false);
            // setWidget takes ownership of the column and switches its background fill on, which
            // is why the fill is switched off after this call and not before.
            area->setWidget(column);
            // The scroll area fills its widget with the window colour; the frame paints instead.
            column->setAutoFillBackground(false);
            outer->addWidget(area);
        } else {
            outer->addWidget(column);
        }
        // The flag tells an enclosing layout that the height depends on the width, in step with
        // hasHeightForWidth below.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Asks the column directly instead of the outer layout, because a scroll area in between would
    // not pass on the column's height. A column with no positive answer falls back to its size
    // hint.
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

// Wraps the column, gives the route the theme in effect at context and hands the route to the
// layer. The same frame value goes to both route and box: one uses it for the placement, the other
// for the corners, and the two have to agree.
inline DialogRoute *openRoute(QWidget *context, Frame frame, QSize size, QWidget *column,
                              QMargins margins, bool scroll)
{
    PbxOverlayLayer *layer = PbxOverlayLayer::of(context);
    auto *route = new DialogRoute(layer, frame, size);
    setPbxTheme(route, pbxThemeOf(context));
    route->setContent(new FrameBox(frame, column, margins, scroll));
    layer->adopt(route);
    return route;
}

// The style is a function of the theme and not a finished style, so colours and sizes come from
// the theme it is called with. A maxLines of 0 leaves the view's own line limit alone.
inline PbxText *text(const QString &s, std::function<PbxTextStyle(const PbxTheme &)> style,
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

inline QWidget *dangerTile(int size, int radius, int glyphSize, char32_t glyph)
{
    auto *tile = new PbxBox([](const PbxTheme &t) { return t.colors.dangerSoft; }, radius);
    tile->setFixedSize(size, size);
    auto *l = new QVBoxLayout(tile);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new PbxIcon(glyph, glyphSize, [](const PbxTheme &t) { return t.colors.danger; }),
                 0, Qt::AlignCenter);
    // The tile is decoration, so it is hidden from assistive technology.
    setPbxAccessibleRole(tile, PbxAccessibleRole::hidden);
    return tile;
}

// A glyph beside wrapping text, the glyph lowered to sit on the first line.
inline QHBoxLayout *glyphRow(char32_t glyph, int glyphSize, int lower, int gap, QWidget *textView)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(gap);
    auto *iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, lower, 0, 0);
    iconColumn->addWidget(
        new PbxIcon(glyph, glyphSize, [](const PbxTheme &t) { return t.colors.textMuted; }));
    // The stretch takes up the rest of the height, so the glyph stays at the first line when the
    // text wraps.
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
        // The size of one unwrapped line. Each button adds its width and a gap of 8, and the last
        // gap is taken off again; the max turns the -8 of an empty row into 0.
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
    // Measures the row, and with apply also moves the buttons. heightForWidth and resizeEvent
    // share this path, so the height reported for a width is the height used at that width. Three
    // buttons of 100 by 32 in a width of 250 give a line of 208 starting at x = 42 and a line of
    // 100 starting at x = 150, with a result of 72.
    int place(int width, bool apply) const
    {
        // Starts with one empty line so that last() is valid from the first button on.
        QList<QList<QWidget *>> lines{QList<QWidget *>()};
        int used = 0;
        for (QWidget *b : m_buttons) {
            const int w = b->sizeHint().width();
            // A line takes its first button whatever its width, so a button that is too wide gets
            // a line to itself and does not leave an empty one behind.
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
            int x = width - lineWidth;
            for (QWidget *b : line) {
                if (apply)
                    b->setGeometry(x, y, b->sizeHint().width(), lineHeight);
                x += b->sizeHint().width() + 8;
            }
            y += lineHeight + 8;
        }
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
        // The height is fixed from the constructor's arguments; label and detail are not replaced
        // later.
        setFixedHeight(sizeHint().height());
    }

    QSize sizeHint() const override
    {
        const bool detail = !m_action.detail.isEmpty();
        // The sum is padding, label line, detail line and padding, the same numbers paintEvent
        // uses. With a detail the phone row is 64 high and the desktop row 52.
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
            // Both conditions are needed: keyboardFocus keeps its value when the focus leaves, and
            // hasFocus alone would also light up after a mouse click.
            if (hasFocus() && keyboardFocus)
                bg = c.primarySoft;
            else if (underMouse())
                bg = c.muted;
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(shape, bg);
        } else if (underMouse() || (hasFocus() && keyboardFocus)) {
            painter.fillRect(rect(), underMouse() ? c.muted : c.primarySoft);
        }
        const int inset = m_phone ? 20 : 12;
        const int glyph = m_phone ? 20 : 18;
        const int gap = m_phone ? 16 : 12;
        const bool detail = !m_action.detail.isEmpty();
        const qreal labelLine = m_phone ? 22 : 20;
        const qreal detailLine = m_phone ? 18 : 16;
        const qreal block = labelLine + (detail ? detailLine : 0);
        // The phone's 12 is the top padding counted in sizeHint. Other rows centre the text block:
        // a desktop row 40 high with a label line of 20 starts at 10.
        const qreal top = (m_phone && detail) ? 12 : (height() - block) / 2;
        const QColor glyphColor = m_action.destructive ? c.danger : c.textMuted;
        paintPbxIcon(painter, QRectF(inset, top + (labelLine - glyph) / 2, glyph, glyph),
                     m_action.icon, glyph, glyphColor);
        PbxTextStyle label = m_phone ? theme.text.bodyLarge.withLineHeight(22)
                                     : theme.text.bodyMedium.withWeight(500);
        if (m_phone)
            label = label.withWeight(m_action.destructive ? 500 : 400);
        label = label.withColor(m_action.destructive ? c.danger : c.text);
        const qreal x = inset + glyph + gap;
        // The same inset is kept free on the right. A desktop row 300 wide has its text at x = 42
        // with 246 to use.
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
        // Acts on release and only inside the row, so dragging off before letting go cancels the
        // tap. The callback may close the route, so nothing in the row is used after it.
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Repeats are ignored, so a key held down cannot trigger the row again and again. They go
        // to the base class with the keys the row does not handle.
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
        // The inset applies to both ends: a width of 300 with an inset of 20 draws 260. A widget
        // narrower than both insets draws nothing.
        p.fillRect(QRect(m_inset, 0, std::max(0, width() - 2 * m_inset), 1),
                   pbxColorsOf(this).border);
    }

private:
    int m_inset;
};

inline int bottomInset()
{
    // The larger of 12 and the system's bottom inset (none on this system).
    return 12;
}

// A bottom sheet of choice rows: the close or cancel button (when there is one) dismisses it, and
// the sheet takes the focus.
inline DialogRoute *openChoiceSheet(QWidget *context, QWidget *column, bool scroll,
                                    PbxButton *dismiss)
{
    DialogRoute *route =
        openRoute(context, Frame::sheet, QSize(), column, QMargins(0, 8, 0, bottomInset()), scroll);
    // A null dismiss means the sheet has no such button. Using route as the context object ends
    // the connection when the route is destroyed.
    if (dismiss)
        QObject::connect(dismiss, &PbxButton::clicked, route, [route] { route->dismiss(); });
    route->setFocus(Qt::OtherFocusReason);
    return route;
}

} // namespace halvestra::dialog_parts
