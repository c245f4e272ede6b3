/*
 * Draws the update tile of the rail and opens the update dialog on a click. Each change of the
 * update state runs render(), which sets the visibility, the ring, the label and two flags;
 * paintEvent() then works from these and never reads the controller. The progress ring is a child
 * widget, while the icon is painted by the tile itself, and the two take turns in the same spot.
 */
#include "app/desktop_updates/desktop_update_rail_item.h"

#include "app/desktop_updates/desktop_update_panel.h"
#include "app/desktop_updates/update_progress_bar.h"
#include "app/desktop_updates/update_view_content.h"
#include "app/desktop_updates/update_view_parts.h"
#include "design/pbx_theme.h"
#include "features/desktop/desktop_update_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"

#include <QPainter>
#include <QPainterPath>

namespace halvestra {

namespace {

constexpr QSize tileSize{68, 60};

} // namespace

DesktopUpdateRailItem::DesktopUpdateRailItem(ProviderContainer &container, QWidget *parent)
    : QAbstractButton(parent)
    , m_container(container)
    , m_ring(new UpdateProgressBar(UpdateProgressBar::Shape::ring, 20, this))
{
    setObjectName(QStringLiteral("desktop-update-rail"));
    setFixedSize(tileSize);
    setCursor(Qt::PointingHandCursor);
    // (68 - 20) / 2 = 24 centres the ring. Its top of 10 and size of 20 match the icon drawn in
    // paintEvent().
    m_ring->move((tileSize.width() - 20) / 2, 10);
    // The click handler cannot await the dialog, so the task is left to run by itself, with
    // ignoreTaskError as its error handler. The tile is the context and so lends the dialog its
    // theme.
    connect(this, &QAbstractButton::clicked, this,
            [this] { unawaited(showDesktopUpdateDialog(this, m_container), ignoreTaskError); });
    container.watch(this, desktopUpdateControllerProvider,
                    [this](const DesktopUpdateState &) { render(); });
    render();
}

QSize DesktopUpdateRailItem::sizeHint() const
{
    return tileSize;
}

void DesktopUpdateRailItem::render()
{
    const DesktopUpdateState state = m_container.read(desktopUpdateControllerProvider)->state();
    const AppLocalizations &l10n = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    setVisible(state.pending());
    m_failed = state.phase == DesktopUpdatePhase::failed;
    m_downloading = state.phase == DesktopUpdatePhase::downloading;
    m_ring->setVisible(m_downloading);
    m_ring->setProgress(state.progress());
    // paintEvent() draws this text, cut to fit; the accessible name is set apart from it, so it
    // does not suffer from the cut.
    setText(updateRailLabel(l10n, state));
    setAccessibleName(updateRailName(l10n, state));
    update();
}

void DesktopUpdateRailItem::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DesktopUpdateRailItem::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DesktopUpdateRailItem::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = m_failed ? c.brandWarning : c.brandAccent;
    QPainterPath tile;
    // An inset of 0.75, half of the usual 1.5 pen, keeps the outline within the widget.
    tile.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    if (m_hovered)
        painter.fillPath(tile, c.brandHighlight);
    painter.setPen(QPen(accent, hasFocus() ? 2 : 1.5));
    painter.drawPath(tile);
    // While downloading, the ring stands here instead.
    if (!m_downloading) {
        paintPbxIcon(painter, QRectF(0, 10, width(), 20),
                     m_failed ? update_glyphs::failure : update_glyphs::rail, 20, accent);
    }
    painter.setFont(theme.text.labelSmall.resized(12, 16).withWeight(600).font());
    painter.setPen(c.onBrand);
    // The label starts 4 px below the icon, which ends at 30, and is 68 - 4 = 64 wide; longer text
    // ends in an ellipsis.
    const QRectF label(2, 34, width() - 4, 18);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(label.width())));
}

} // namespace halvestra
