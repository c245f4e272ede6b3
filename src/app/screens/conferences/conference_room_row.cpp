/*
 * Paints a tappable room row by hand and, for a room with a PIN, places a small pill as a child
 * widget after the name. The constructor copies the room, prepares the limit text and creates the
 * pill. textBoxes() is the shared geometry: paintEvent() draws the texts in its boxes and
 * resizeEvent() puts the pill beside the name box, so the two stay in step. The painted details
 * are also joined into an accessible name.
 */
#include "app/screens/conferences/conference_room_row.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace halvestra {

namespace {

constexpr int kPaddingX = 20;
constexpr int kTile = 44;
constexpr int kGap = 12;
constexpr int kIcon = 20;

PbxTextStyle pinStyle(const PbxTheme &t)
{
    return t.text.labelSmall.withWeight(600).withColor(t.colors.textMuted);
}

} // namespace

ConferencePinMarker::ConferencePinMarker(QWidget *parent)
    : QWidget(parent)
{
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
}

QSize ConferencePinMarker::sizeHint() const
{
    // The sum is left padding 6, icon 12, gap 3, the text and right padding 7. The first three
    // make 21, the x where paintEvent() starts the text, so both places must change together.
    const qreal text =
        pbxTextWidth(AppLocalizations::of(this).conferencePin(), pinStyle(pbxThemeOf(this)));
    return QSize(int(6 + 12 + 3 + text + 7), 20);
}

void ConferencePinMarker::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(pill, theme.colors.muted);
    paintPbxIcon(p, QRectF(6, 4, 12, 12), lucide::lock, 11, theme.colors.textMuted);
    paintPbxLine(p, QRectF(21, 0, width() - 21, height()),
                 AppLocalizations::of(this).conferencePin(), pinStyle(theme));
}

ConferenceRoomRow::ConferenceRoomRow(const ConferenceRoom &room, QWidget *parent)
    : QAbstractButton(parent)
    , m_room(room)
    , m_limit(AppLocalizations::of(parent).conferenceRoomLimit(double(room.maxParticipants)))
{
    setText(room.name);
    setMinimumHeight(minHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    if (room.pinRequired) {
        m_marker = new ConferencePinMarker(this);
        // No layout manages the pill, so it gets its size here and its position in resizeEvent().
        m_marker->resize(m_marker->sizeHint());
    }
    syncAccessibleName();
}

void ConferenceRoomRow::syncAccessibleName()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // The number and limit are just painted and the pill is hidden from assistive technology, so
    // the name has to carry them.
    QString name = l10n.conferenceJoin(m_room.name) + QStringLiteral(", ") +
                   l10n.conferenceNumberLimit(m_room.number, m_room.maxParticipants);
    if (m_room.pinRequired)
        name += QStringLiteral(", ") + l10n.conferenceRequiresPin();
    setAccessibleName(name);
}

ConferenceRoomRow::TextBoxes ConferenceRoomRow::textBoxes(const PbxTheme &theme) const
{
    // The texts start at 20 + 44 + 12 = 76 and end 52 px before the right edge. A 320 px row
    // leaves 192 px for them.
    const qreal left = kPaddingX + kTile + kGap;
    const qreal right = width() - kPaddingX - kIcon - kGap;
    const PbxTextStyle title = theme.text.titleSmall;
    const qreal limitLine = theme.text.bodyMedium.lineHeight();
    const qreal top = (height() - title.lineHeight() - 2 - limitLine) / 2;
    const qreal markerSpace = m_marker ? m_marker->width() + 8 : 0;
    // The name takes its own width plus a spare pixel, up to the space left by the pill. With a 50
    // px pill in a 320 px row that is 192 - 58 = 134 px. The lower bound of 0 keeps a very narrow
    // row from getting a negative width.
    const qreal nameWidth = std::min(pbxTextWidth(m_room.name, title) + 1,
                                     std::max<qreal>(0, right - left - markerSpace));
    TextBoxes boxes;
    boxes.name = QRectF(left, top, nameWidth, title.lineHeight());
    boxes.limit =
        QRectF(left, top + title.lineHeight() + 2, std::max<qreal>(0, right - left), limitLine);
    return boxes;
}

void ConferenceRoomRow::resizeEvent(QResizeEvent *)
{
    if (!m_marker)
        return;
    const QRectF name = textBoxes(pbxThemeOf(this)).name;
    // The 8 px gap is the one textBoxes() reserved in markerSpace; a larger one here would push
    // the pill towards the phone icon.
    m_marker->move(int(name.right() + 8), int(name.center().y() - m_marker->height() / 2.0));
}

void ConferenceRoomRow::changeEvent(QEvent *event)
{
    // The phone icon's colour depends on the enabled state, so the row is repainted.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

QSize ConferenceRoomRow::sizeHint() const
{
    return QSize(320, minHeight);
}

void ConferenceRoomRow::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        p.fillRect(rect(), c.muted);

    const QRectF tile(kPaddingX, (height() - kTile) / 2.0, kTile, kTile);
    QPainterPath square;
    square.addRoundedRect(tile, 12, 12);
    p.fillPath(square, c.muted);
    paintPbxLine(p, tile.adjusted(3, 0, -3, 0), m_room.number,
                 theme.text.labelMedium.withWeight(600).withColor(c.text), Qt::AlignHCenter);

    const TextBoxes boxes = textBoxes(theme);
    paintPbxLine(p, boxes.name, m_room.name, theme.text.titleSmall);
    paintPbxLine(p, boxes.limit, m_limit, theme.text.bodyMedium.withColor(c.textMuted));
    paintPbxIcon(p, QRectF(width() - kPaddingX - kIcon, (height() - kIcon) / 2.0, kIcon, kIcon),
                 lucide::phone, kIcon, isEnabled() ? c.primary : c.textMuted);
}

} // namespace halvestra
