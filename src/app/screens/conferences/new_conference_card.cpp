/*
 * Draws a button with an icon, a title and a wrapping second line entirely by hand, without child
 * widgets. heightForWidth measures the text and paintEvent places it, each doing its own
 * arithmetic from the same constants, so a change to the layout in one must be made in the other.
 */
#include "app/screens/conferences/new_conference_card.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace halvestra {

namespace {

constexpr int kPadding = 16;
constexpr int kIconBox = 40;
constexpr int kGap = 14;

} // namespace

NewConferenceCard::NewConferenceCard(QWidget *parent)
    : QAbstractButton(parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    setText(l10n.conferenceNew());
    m_line = l10n.conferenceNewLine();
    // Both lines are painted rather than being widgets, so the accessible name has to carry them
    // together.
    setAccessibleName(text() + QStringLiteral(", ") + m_line);
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int NewConferenceCard::heightForWidth(int width) const
{
    const PbxTheme &theme = pbxThemeOf(this);
    // At a width of 360 this leaves 360 - 32 - 40 - 14 = 274 for the text, the same as paintEvent
    // arrives at.
    const qreal textWidth = width - 2 * kPadding - kIconBox - kGap;
    PbxTextBlock line;
    line.setStyle(theme.text.bodyMedium);
    line.setText(m_line);
    const qreal textHeight =
        theme.text.titleMedium.lineHeight() + 2 + line.heightForWidth(textWidth);
    // The icon box sets the minimum: however short the text, the card is at least 40 + 32 = 72
    // high.
    return int(std::max<qreal>(kIconBox, textHeight) + 2 * kPadding);
}

QSize NewConferenceCard::sizeHint() const
{
    return QSize(360, heightForWidth(360));
}

void NewConferenceCard::changeEvent(QEvent *event)
{
    // Fill and ink depend on isEnabled(), so the card must be repainted when that changes.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void NewConferenceCard::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    const bool on = isEnabled();
    const QColor fill = on ? c.primary : c.muted;
    const QColor title = on ? c.onPrimary : c.textMuted;
    QColor body = title;
    if (on)
        body.setAlphaF(0.85);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(card, fill);
    const QRectF icon(kPadding, (height() - kIconBox) / 2.0, kIconBox, kIconBox);
    paintPbxIcon(p, icon, lucide::users, 24, title);
    const qreal left = icon.right() + kGap;
    const qreal textWidth = width() - left - kPadding;
    const PbxTextStyle titleStyle = theme.text.titleMedium.withColor(title);
    PbxTextBlock line;
    line.setStyle(theme.text.bodyMedium.withColor(body));
    line.setText(m_line);
    const qreal lineHeight = line.heightForWidth(textWidth);
    // Centres the two lines as one block. With line heights of 24 and 20 the block is 46 and the
    // card 78 high, so top is (78 - 46) / 2 = 16, equal to the padding.
    const qreal top = (height() - titleStyle.lineHeight() - 2 - lineHeight) / 2;
    paintPbxLine(p, QRectF(left, top, textWidth, titleStyle.lineHeight()), text(), titleStyle);
    line.paint(p, QRectF(left, top + titleStyle.lineHeight() + 2, textWidth, lineHeight));
}

} // namespace halvestra
