/*
 * Lays out the side panel once, in the constructor, from a copy of one room. There is no way to
 * update it afterwards, so another room, or a change in whether calls can be placed, takes a new
 * panel. Both callbacks are moved into the buttons' handlers instead of being kept as members.
 * From then on the panel only paints its background and copies the number on request.
 */
#include "app/screens/conferences/desktop_room_panel.h"

#include "app/screens/history/copy_call_number.h"
#include "design/desktop_icon_button.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_text_tile.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

DesktopRoomPanel::DesktopRoomPanel(const ConferenceRoom &room, std::function<void()> onJoin,
                                   std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_room(room)
{
    setObjectName(QStringLiteral("room-panel"));
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(new PbxTextTile(room.number, 56, 14, lucide::users, this), 0, Qt::AlignTop);
    // This column takes the stretch, so the close button sits at the right edge whatever the
    // length of the name.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *name = new PbxText(room.name, this);
    name->setMaxLines(2);
    name->setStyleFn([](const PbxTheme &t) { return t.text.titleMedium.withWeight(600); });
    texts->addWidget(name);
    QString limit = l10n.conferenceRoomLimit(double(room.maxParticipants));
    if (room.pinRequired)
        limit += QStringLiteral(", ") + l10n.conferenceRequiresPin();
    auto *limitView = new PbxText(limit, this);
    limitView->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    texts->addWidget(limitView);
    texts->addStretch(1);
    top->addLayout(texts, 1);
    m_close =
        new DesktopIconButton(lucide::x, l10n.historyCloseDetails(), std::move(onClose), 18, this);
    m_close->setObjectName(QStringLiteral("room-panel-close"));
    top->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_join = new PbxButton(PbxButtonKind::filled, l10n.desktopRoomsJoinCall(), this);
    m_join->setObjectName(QStringLiteral("room-panel-join"));
    m_join->setGlyph(lucide::phone);
    m_join->setMinimumHeightOverride(40);
    m_join->setFixedHeight(40);
    // onJoin has to be tested before the connect below moves it away, as a moved-from
    // std::function is in an unspecified state. When it is empty the button still shows, but
    // disabled and without a handler.
    m_join->setEnabled(bool(onJoin));
    if (onJoin)
        connect(m_join, &PbxButton::clicked, this, std::move(onJoin));
    actions->addWidget(m_join, 1);
    m_copy = new PbxButton(PbxButtonKind::outlined, QString(), this);
    m_copy->setObjectName(QStringLiteral("room-panel-copy"));
    m_copy->setGlyph(lucide::copy);
    m_copy->setFixedSize(40, 40);
    m_copy->setToolTip(l10n.historyCopyNumber());
    m_copy->setAccessibleName(l10n.historyCopyNumber());
    // The handler gets its own copy, since room refers to the caller's object, which may be gone
    // by the time of a click.
    const QString number = room.number;
    connect(m_copy, &PbxButton::clicked, this, [this, number] { copyCallNumber(this, number); });
    actions->addWidget(m_copy);
    column->addLayout(actions);

    // Kept as a member so that hint() returns the very text the widget below shows.
    m_hint = room.pinRequired ? l10n.desktopRoomsPinHint() : l10n.desktopRoomsOpenHint();
    auto *hint = new PbxText(m_hint, this);
    hint->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    column->addWidget(hint);
    column->addStretch(1);
}

void DesktopRoomPanel::paintEvent(QPaintEvent *)
{
    // The colour is looked up at each paint, so a repaint after a theme change picks up the new
    // surface.
    QPainter(this).fillRect(rect(), pbxColorsOf(this).surface);
}

} // namespace halvestra
