/*
 * Paints one call as a table row; the call-back button is its only child widget and exists just
 * for calls with a number. The constructor formats the five texts once into m_texts, which
 * paintEvent() reads by index. Hovering switches the background and the button together, and a
 * click on the row or on the button leaves as a signal for the owner to act on.
 */
#include "app/screens/history/desktop_history_row.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/history/call_wording.h"
#include "features/history/desktop_call_wording.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>

namespace halvestra {

namespace {
using Col = DesktopHistoryColumns;
// The first columns are counted from the left edge: name at 52, number at 242, kind at 398.
constexpr int kNameAt = Col::icon;
constexpr int kNumberAt = kNameAt + Col::who;
constexpr int kKindAt = kNumberAt + Col::number;
} // namespace

DesktopHistoryRow::DesktopHistoryRow(HistoryCall call, std::optional<CallParty> party, bool canDial,
                                     QWidget *parent)
    : QWidget(parent)
    , m_call(std::move(call))
{
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    setFixedHeight(rowHeight);
    setMinimumWidth(Col::minTable);
    setCursor(Qt::PointingHandCursor);
    // The order is fixed: paintEvent() picks each text by its position.
    m_texts << (party ? party->name : l10n.historyUnknownNumber())
            << (m_call.counterparty.isEmpty() ? QString() : formatPhoneNumber(m_call.counterparty))
            << desktopCallKind(l10n, m_call) << formatCallTime(l10n, m_call.startedAt.toDateTime())
            << callLength(m_call);
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setAccessibleName(m_texts.join(QStringLiteral(", ")));
    if (!m_call.counterparty.isEmpty()) {
        const QString tip =
            party ? l10n.desktopHistoryCallName(party->name) : l10n.historyCallBack();
        m_callBack = PbxButton::iconButton(lucide::phone, tip, this);
        m_callBack->setToolTip(tip);
        m_callBack->setEnabled(canDial);
        // Hidden explicitly, so showing the row does not show the button before the pointer
        // enters.
        m_callBack->hide();
        connect(m_callBack, &PbxButton::clicked, this, &DesktopHistoryRow::callBackClicked);
    }
}

void DesktopHistoryRow::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    if (m_callBack)
        m_callBack->setVisible(hovered);
    update();
}

void DesktopHistoryRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void DesktopHistoryRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void DesktopHistoryRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the row and released outside does not open the call.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT opened();
}

void DesktopHistoryRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_callBack) {
        const QSize size = m_callBack->sizeHint();
        // Centred in the action column at the right edge. A 36 px square button in a row 850 px
        // wide lands at x = 750 + 32 = 782 and y = 8. This is set while the button is hidden too,
        // so it appears in place.
        m_callBack->setGeometry(width() - Col::action + (Col::action - size.width()) / 2,
                                (height() - size.height()) / 2, size.width(), size.height());
    }
}

void DesktopHistoryRow::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered)
        painter.fillRect(rect(), theme.colors.muted);
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme.colors.border);
    const bool missed = m_call.missed();
    const QColor mark = missed ? theme.colors.danger : theme.colors.textMuted;
    paintPbxIcon(painter, QRectF(16, 0, 20, height()),
                 m_call.flow == CallFlow::incoming ? lucide::phoneIncoming : lucide::phoneOutgoing,
                 18, mark);
    // Length and time are counted from the right edge, so extra width goes to the kind. At the
    // minimum of 850 px, length starts at 682 and time at 610, which leaves the kind 610 - 398 -
    // 12 = 200 px.
    const qreal lengthAt = width() - Col::action - Col::length;
    const qreal timeAt = lengthAt - Col::time;
    const PbxTextStyle body = theme.text.bodyMedium;
    // The left columns give up 12 px of their width, so a long text does not touch the next
    // column.
    paintPbxLine(painter, QRectF(kNameAt, 0, Col::who - 12, height()), m_texts[0],
                 body.withWeight(600));
    paintPbxLine(painter, QRectF(kNumberAt, 0, Col::number - 12, height()), m_texts[1], body);
    paintPbxLine(painter, QRectF(kKindAt, 0, timeAt - kKindAt - 12, height()), m_texts[2],
                 missed ? body.withColor(theme.colors.danger).withWeight(500) : body);
    paintPbxLine(painter, QRectF(timeAt, 0, Col::time, height()), m_texts[3], body, Qt::AlignRight);
    paintPbxLine(painter, QRectF(lengthAt, 0, Col::length, height()), m_texts[4],
                 body.withColor(theme.colors.textMuted), Qt::AlignRight);
}

} // namespace halvestra
