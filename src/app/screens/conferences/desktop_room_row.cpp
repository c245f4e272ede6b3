/*
 * Builds one line of the rooms table from a room, the columns to show and the selected state, all
 * fixed at construction; a change in one of them takes a new row. Cells are added from left to
 * right, and m_cells records their texts in the same order. Selecting goes through m_onSelect, by
 * mouse or keyboard, while calling goes through the action button alone. The row does not mark
 * itself selected: it only reports the wish to its owner.
 */
#include "app/screens/conferences/desktop_room_row.h"

#include "app/screens/conferences/conference_room_row.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace halvestra {

// The participants column goes first as the table narrows. At a width of 600 it is dropped (600 <
// 640) while access stays (600 >= 520); at 500 both are gone, and at exactly 640 both show.
DesktopRoomColumns DesktopRoomColumns::forWidth(int width)
{
    return {width >= participantsFrom, width >= accessFrom};
}

DesktopRoomRow::DesktopRoomRow(const ConferenceRoom &room, DesktopRoomColumns columns,
                               bool selected, std::function<void()> onSelect,
                               std::function<void()> onJoin, QWidget *parent)
    : QWidget(parent)
    , m_room(room)
    , m_selected(selected)
    , m_onSelect(std::move(onSelect))
{
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    setObjectName(QStringLiteral("room-") + room.id);
    setFixedHeight(rowHeight);
    // Tab reaches the row, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setPbxAccessibleSelected(this, selected);
    setAccessibleName(
        l10n.desktopRoomsRowLabel(room.name, room.number, room.maxParticipants, room.pinRequired));

    // Makes a text cell and also appends its text to m_cells, so the calls must follow the order
    // on screen. A width of 0 means no fixed width, which the name uses to take what the other
    // columns leave.
    const auto cellText = [this, selected](const QString &text, bool strong, int width) {
        auto *view = new PbxText(text, this);
        view->setMaxLines(1);
        view->setStyleFn([selected, strong](const PbxTheme &t) {
            // Selection wins over strong: in a selected row even the muted cells turn to the
            // primary colour, and only the weight still tells them apart.
            const QColor ink = selected ? t.colors.primary
                               : strong ? t.colors.text
                                        : t.colors.textMuted;
            return t.text.bodyMedium.withWeight(strong ? 600 : 400).withColor(ink);
        });
        if (width > 0) {
            // A one-line text gives up its width to the row unless its column is fixed.
            view->setFixedWidth(width);
            view->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        }
        m_cells.append(text);
        return view;
    };
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(0);
    row->addWidget(cellText(room.number, true, DesktopRoomColumns::room), 0, Qt::AlignVCenter);
    row->addWidget(cellText(room.name, true, 0), 1, Qt::AlignVCenter);
    if (columns.participantsShown)
        row->addWidget(cellText(l10n.conferenceRoomLimit(double(room.maxParticipants)), false,
                                DesktopRoomColumns::participants),
                       0, Qt::AlignVCenter);
    if (columns.accessShown) {
        if (room.pinRequired) {
            auto *cell = new QWidget(this);
            cell->setFixedWidth(DesktopRoomColumns::access);
            auto *chipRow = new QHBoxLayout(cell);
            chipRow->setContentsMargins(0, 0, 0, 0);
            chipRow->addWidget(new ConferencePinMarker(cell), 0, Qt::AlignLeft);
            // The PIN marker is not made by cellText, so its text is recorded by hand; otherwise
            // cells() would lack the access entry for rooms with a PIN.
            m_cells.append(l10n.conferencePin());
            row->addWidget(cell, 0, Qt::AlignVCenter);
        } else {
            row->addWidget(cellText(l10n.desktopRoomsNoPin(), false, DesktopRoomColumns::access), 0,
                           Qt::AlignVCenter);
        }
    }
    auto *actionCell = new QWidget(this);
    // The cell has a fixed width, not the button, so the columns line up between rows whose
    // buttons carry different labels.
    actionCell->setFixedWidth(DesktopRoomColumns::action);
    auto *actionRow = new QHBoxLayout(actionCell);
    actionRow->setContentsMargins(0, 0, 0, 0);
    m_action = new PbxButton(selected ? PbxButtonKind::filled : PbxButtonKind::outlined,
                             selected ? l10n.desktopRoomsJoin() : l10n.historyCall(), actionCell);
    m_action->setObjectName(QStringLiteral("room-action"));
    m_action->setGlyph(lucide::phone);
    m_action->setMinimumHeightOverride(36);
    m_action->setFixedHeight(36);
    // Tested before the connect below moves onJoin away.
    m_action->setEnabled(bool(onJoin));
    if (onJoin)
        connect(m_action, &PbxButton::clicked, this, std::move(onJoin));
    actionRow->addWidget(m_action, 0, Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(actionCell, 0, Qt::AlignVCenter);
}

void DesktopRoomRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the row and released outside it selects nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onSelect)
        m_onSelect();
}

void DesktopRoomRow::keyPressEvent(QKeyEvent *event)
{
    // A handled key stops here, as key events count as accepted unless ignored. Other keys, or any
    // key without a callback, go to the base class, which lets them travel on to the parent.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && m_onSelect) {
        m_onSelect();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DesktopRoomRow::paintEvent(QPaintEvent *)
{
    const PbxColors &c = pbxColorsOf(this);
    QPainter painter(this);
    if (m_selected)
        painter.fillRect(rect(), c.primarySoft);
    // Drawn after the selection fill, which would otherwise cover it. With a height of 60 the line
    // lies at y = 59.
    painter.fillRect(QRect(0, height() - 1, width(), 1), c.border);
}

} // namespace halvestra
