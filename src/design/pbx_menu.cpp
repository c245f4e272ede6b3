/*
 * Opens an option menu over the window, near the widget that asked for it, and hands back the
 * chosen index. showPbxMenuAt() measures the anchor, puts a PbxMenu into a route on the overlay
 * layer and suspends until the route has a result. PbxMenuLayout does the geometry as plain
 * arithmetic, fed with the route's current size by placeContent(). Inside the menu, hover and keys
 * move one shared highlight, which sync() passes to the rows; the chosen and cancelled signals end
 * the route.
 */
#include "design/pbx_menu.h"
#include "design/pbx_menu_row.h"

#include "design/pbx_menu_row.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace halvestra {

namespace {

// The line above the footnote, inset 6 at the sides with 4 above and below.
class FootnoteDivider : public QWidget
{
public:
    // 4 above, the line of 1 and 4 below make 9. The side inset of 6 is the 3 painted here plus
    // the column's margin of 3.
    FootnoteDivider() { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(3, 4, width() - 6, 1), pbxColorsOf(this).border);
    }
};

class PbxMenuRoute : public PbxOverlayRoute
{
public:
    PbxMenuRoute(QWidget *layer, PbxMenuLayout layout)
        : PbxOverlayRoute(layer)
        , m_layout(layout)
    {}

    PbxMenuLayout m_layout;

protected:
    // Follows the route's current size, while the anchor stays where it was when the menu opened.
    // The menu gets its natural height up to the room available; beyond that its rows scroll.
    void placeContent() override
    {
        auto *menu = static_cast<PbxMenu *>(content());
        if (!menu)
            return;
        m_layout.overlay = QSizeF(size());
        const qreal w = m_layout.width();
        const qreal h = std::min<qreal>(menu->naturalHeight(), m_layout.maxHeight());
        const QPointF at = m_layout.position(QSizeF(w, h));
        menu->setGeometry(QRectF(at, QSizeF(w, h)).toRect());
        update();
    }

    void paintEvent(QPaintEvent *event) override
    {
        PbxOverlayRoute::paintEvent(event);
        if (!content())
            return;
        QPainter painter(this);
        // The shadow falls outside the menu's own geometry, where the menu can't paint, so the
        // route draws it. The radius matches the menu's frame.
        paintPbxShadows(painter, QRectF(content()->geometry()), 12,
                        pbxThemeOf(this).shadows.raised);
    }
};

} // namespace

// An anchor taller than 120 is treated like none, and the menu is then centred across the overlay.
// The two room functions read the anchor unchecked, so call them only when this holds.
bool PbxMenuLayout::attached() const
{
    return anchor && anchor->height() <= 120;
}

// Keeps 4 between anchor and menu and 8 to the edge. With an overlay 800 high, no insets and an
// anchor from 600 to 640, the room below is 800 - 8 - 644 = 148 and the room above is 600 - 4 - 8
// = 588.
qreal PbxMenuLayout::roomBelow() const
{
    return overlay.height() - insets.bottom() - 8 - (anchor->bottom() + 4);
}

qreal PbxMenuLayout::roomAbove() const
{
    return anchor->top() - 4 - insets.top() - 8;
}

// An anchor 150 wide with a minWidth of 220 gives 220; an overlay only 200 wide cuts that to 184.
qreal PbxMenuLayout::width() const
{
    const qreal W = overlay.width();
    if (!attached())
        return std::max<qreal>(0, std::min<qreal>(W - 16, 360));
    return std::max<qreal>(0, std::min(W - 16, std::max(anchor->width(), minWidth)));
}

qreal PbxMenuLayout::maxHeight() const
{
    const qreal h = attached() ? std::max(roomBelow(), roomAbove())
                               : overlay.height() - insets.top() - insets.bottom() - 16;
    return std::max<qreal>(0, h);
}

QPointF PbxMenuLayout::position(const QSizeF &menu) const
{
    const qreal W = overlay.width();
    const qreal H = overlay.height();
    const qreal w = menu.width();
    const qreal h = menu.height();
    if (!attached())
        return QPointF((W - w) / 2, std::max(insets.top() + 8, (H - h) / 3));
    const QRectF r = *anchor;
    // An anchor centred in the right half shares its right edge with the menu, so the menu extends
    // towards the middle.
    qreal x = r.center().x() > W / 2 ? r.right() - w : r.left();
    // std::clamp needs an upper bound no smaller than the lower one; the inner max ensures that in
    // a very narrow overlay.
    x = std::clamp(x, 8.0, std::max<qreal>(8, W - 8 - w));
    const qreal below = roomBelow();
    // With 148 below and 588 above, a menu 120 high opens below at 644, while one 300 high opens
    // above at 600 - 4 - 300 = 296.
    const qreal y = (h <= below || below >= roomAbove()) ? r.bottom() + 4 : r.top() - 4 - h;
    return QPointF(x, y);
}

PbxMenu::PbxMenu(const QString &title, QList<PbxOptionView> options, int selectedIndex,
                 const QString &footnote, char32_t footnoteIcon, QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_column(new QWidget)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    setPbxAccessibleRole(this, PbxAccessibleRole::menu);
    auto *outer = new QVBoxLayout(this);
    // Keeps the scroll area off the border line; naturalHeight() adds the same 1 at top and
    // bottom.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Focus stays on the menu itself, whose keyPressEvent() handles the arrows.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_column->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(0);
    for (int i = 0; i < options.size(); ++i) {
        auto *row = new PbxMenuRow(options[i], i == selectedIndex);
        connect(row, &PbxMenuRow::hovered, this, [this, i] { hoverRow(i); });
        connect(row, &PbxMenuRow::tapped, this, [this, i] { Q_EMIT chosen(i); });
        column->addWidget(row);
        m_rows.append(row);
    }
    if (!footnote.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(10, 4, 10, 6);
        row->setSpacing(8);
        if (footnoteIcon) {
            auto *iconColumn = new QVBoxLayout;
            iconColumn->setContentsMargins(0, 2, 0, 0);
            iconColumn->addWidget(new PbxIcon(
                footnoteIcon, 14, [](const PbxTheme &t) { return t.colors.textMuted; }));
            iconColumn->addStretch();
            row->addLayout(iconColumn);
        }
        auto *text = new PbxText(footnote);
        text->setStyleFn([](const PbxTheme &t) { return t.text.bodySmall.withLineHeight(17); });
        row->addWidget(text, 1);
        column->addLayout(row);
        auto *divider = new FootnoteDivider;
        // The footnote is already in the column, so the divider goes in at the index just after
        // the options: with three options it takes index 3 and the footnote moves to 4.
        column->insertWidget(int(m_rows.size()), divider);
    }
    m_scroll->setWidget(m_column);
    // The scroll area fills its widget with the window colour; the frame paints instead.
    m_column->setAutoFillBackground(false);
    // The selected option starts highlighted; no ring until a key is used.
    m_highlighted = selectedIndex >= 0 && selectedIndex < m_rows.size() ? selectedIndex : 0;
    sync();
}

int PbxMenu::naturalHeight() const
{
    return m_column->sizeHint().height() + 2;
}

void PbxMenu::sync()
{
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setState(i == m_highlighted, i == m_highlighted && m_keyboard);
}

// Hovering takes over the highlight from the keys and drops the keyboard ring.
void PbxMenu::hoverRow(int index)
{
    m_highlighted = index;
    m_keyboard = false;
    sync();
}

// Wraps at both ends: with 5 rows, -1 becomes 4 and 5 becomes 0. Adding n before the second % is
// needed because % keeps the sign of a negative index.
void PbxMenu::move(int index)
{
    if (m_rows.isEmpty())
        return;
    const int n = int(m_rows.size());
    m_keyboard = true;
    m_highlighted = ((index % n) + n) % n;
    sync();
    m_scroll->ensureWidgetVisible(m_rows[m_highlighted], 0, 4);
}

// QWidget::event() turns Tab into a focus change before keyPressEvent() is reached, so it has to
// be caught here.
bool PbxMenu::event(QEvent *event)
{
    // Tab keeps the focus in the menu.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void PbxMenu::keyPressEvent(QKeyEvent *event)
{
    const bool repeat = event->isAutoRepeat();
    switch (event->key()) {
    case Qt::Key_Down:
        move(m_highlighted + 1);
        break;
    case Qt::Key_Up:
        move(m_highlighted - 1);
        break;
    case Qt::Key_Home:
    case Qt::Key_PageUp:
        move(0);
        break;
    case Qt::Key_End:
    case Qt::Key_PageDown:
        move(int(m_rows.size()) - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Only a fresh key-down chooses: a held Enter that opened the menu chooses nothing.
        if (!repeat && !m_rows.isEmpty())
            Q_EMIT chosen(m_highlighted);
        break;
    case Qt::Key_Escape:
        if (!repeat)
            Q_EMIT cancelled();
        break;
    default:
        // An ignored key travels on to the parent widget; the handled ones stop here.
        event->ignore();
        return;
    }
    event->accept();
}

void PbxMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxColors &c = pbxColorsOf(this);
    QPainterPath shape;
    // The half-pixel inset centres the 1 wide pen on whole pixels, which keeps the border sharp
    // and inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, c.raised);
    painter.setPen(QPen(c.border, 1));
    painter.drawPath(shape);
}

QCoro::Task<std::optional<int>> showPbxMenuAt(QWidget *anchor, QString title,
                                              QList<PbxOptionView> options, int selectedIndex,
                                              QString footnote, char32_t footnoteIcon)
{
    PbxOverlayLayer *layer = PbxOverlayLayer::of(anchor);
    PbxMenuLayout layout;
    layout.overlay = QSizeF(layer->size());
    // A hidden, empty or top-level anchor gives no place to attach to, so the layout goes without
    // one.
    if (anchor->isVisible() && !anchor->size().isEmpty() && anchor != anchor->window())
        layout.anchor =
            QRectF(anchor->mapTo(anchor->window(), QPoint(0, 0)), QSizeF(anchor->size()));
    const bool anyDetail = std::any_of(options.begin(), options.end(),
                                       [](const PbxOptionView &o) { return !o.detail.isEmpty(); });
    layout.minWidth = anyDetail ? 300 : 220;
    auto *route = new PbxMenuRoute(layer, layout);
    // The menu looks like the place it was opened from.
    setPbxTheme(route, pbxThemeOf(anchor));
    auto *menu = new PbxMenu(title, std::move(options), selectedIndex, footnote, footnoteIcon);
    // The index travels as an int inside std::any. With the route as context object, the
    // connection ends when the route does.
    QObject::connect(menu, &PbxMenu::chosen, route, [route](int i) { route->close(std::any(i)); });
    QObject::connect(menu, &PbxMenu::cancelled, route, [route] { route->dismiss(); });
    route->setContent(menu);
    layer->adopt(route);
    menu->setFocus(Qt::PopupFocusReason);
    // The anchor is not used after this point, so it need not outlive the open menu.
    const std::optional<std::any> result = co_await route->result();
    co_return pbxChosenIndex(result);
}

} // namespace halvestra
