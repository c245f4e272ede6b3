/*
 * A row for one call, with a call-back button when the call has a number. The constructor turns
 * the call into finished texts and flags, and paintEvent() draws them inside textRect(), which
 * leaves room for the avatar and button that resizeEvent() places. A click or key on the row runs
 * m_onTap, while the button dials through the phone provider.
 */
#include "app/screens/history/history_call_row.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_avatar.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/history/call_wording.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace halvestra {

namespace {

constexpr int kPaddingLeft = 20;
constexpr int kPaddingRight = 8;
constexpr int kAvatar = 44;
constexpr int kButton = 44;
// Internal extensions are this short; longer numbers are external.
constexpr int kExtensionLength = 6;

} // namespace

HistoryCallRow::HistoryCallRow(ProviderContainer &container, const HistoryCall &call,
                               std::optional<CallParty> party, std::function<void()> onTap,
                               QWidget *parent)
    : QWidget(parent)
    , m_missed(call.missed())
    , m_incoming(call.flow == CallFlow::incoming)
    , m_onTap(std::move(onTap))
    , m_avatar(new PbxAvatar(kAvatar, this))
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_title = party ? party->name : callTitle(l10n, call);
    // The extension is shown only beside a resolved name: a three-digit number qualifies, a
    // seven-digit one does not.
    if (party && call.counterparty.size() <= kExtensionLength)
        m_extension = call.counterparty;
    m_time = formatCallTime(l10n, call.startedAt.toDateTime());
    m_summary = describeCall(l10n, call);

    if (party) {
        m_avatar->setName(party->name);
        m_avatar->setSquare(party->isClient);
    } else {
        m_avatar->setIcon(lucide::phone);
    }
    setPbxAccessibleRole(m_avatar, PbxAccessibleRole::hidden);

    // A call without a number gets no button, which is why textRect() and resizeEvent() test
    // m_call first.
    if (!call.counterparty.isEmpty()) {
        const QString tip = party ? l10n.contactsCall(party->name) : l10n.historyCallBack();
        m_call = PbxButton::iconButton(lucide::phone, tip, this);
        m_call->setToolTip(tip);
        m_call->setFixedSize(kButton, kButton);
        m_call->setForegroundFn([](const PbxTheme &t) { return t.colors.primary; });
        const auto canDial = [](const PhoneState &phone) { return phone.canDial(); };
        m_call->setEnabled(canDial(container.read(phoneControllerProvider)->state()));
        container.select(m_call, phoneControllerProvider, canDial,
                         [button = m_call](bool dial) { button->setEnabled(dial); });
        // The QPointer turns null when the container is destroyed, and the click then does
        // nothing. Number and name are captured as copies, since call is only a reference to the
        // caller's object.
        QPointer<ProviderContainer> at = &container;
        connect(m_call, &PbxButton::clicked, this,
                [at, number = call.counterparty, name = party ? party->name : QString()] {
                    if (at)
                        at->read(phoneCallsProvider)->call(number, name);
                });
    }

    // Here and below, height is a value that hides QWidget::height(), so it is used without
    // parentheses.
    setFixedHeight(height);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setAccessibleName(m_title + QStringLiteral(", ") + m_summary + QStringLiteral(", ") + m_time);
}

// In a row 400 wide the text starts at 76 and is 268 wide with the button, 316 without it. A row
// too narrow for any text gives a width of 0 instead of a negative one.
QRectF HistoryCallRow::textRect() const
{
    const qreal left = kPaddingLeft + kAvatar + 12;
    qreal right = width() - kPaddingRight;
    if (m_call)
        right -= kButton + 4;
    return QRectF(left, 0, std::max<qreal>(0, right - left), height);
}

void HistoryCallRow::resizeEvent(QResizeEvent *)
{
    m_avatar->setGeometry(kPaddingLeft, (height - kAvatar) / 2, kAvatar, kAvatar);
    if (m_call)
        m_call->move(width() - kPaddingRight - kButton, (height - kButton) / 2);
}

void HistoryCallRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const PbxTheme &theme = pbxThemeOf(this);
    const QRectF text = textRect();
    const PbxTextStyle titleStyle = theme.text.titleSmall;
    const PbxTextStyle metaStyle =
        theme.text.bodySmall.resized(13, 18).withColor(theme.colors.textMuted);
    const qreal titleLine = titleStyle.lineHeight();
    const qreal subtitleLine = 20;
    const qreal top = (height - titleLine - 2 - subtitleLine) / 2;

    // The time is measured first because the title gets what is left of it, less a gap of 8.
    const qreal timeWidth = pbxTextWidth(m_time, metaStyle) + 1;
    paintPbxLine(painter, QRectF(text.right() - timeWidth, top, timeWidth, titleLine), m_time,
                 metaStyle);
    PbxTextBlock title;
    title.setStyle(titleStyle);
    // The name and the muted extension are spans of one block, so they share the single line.
    QList<PbxTextSpan> spans{{m_title, {}, {}}};
    if (!m_extension.isEmpty())
        spans.append({u' ' + m_extension, {}, theme.colors.textMuted});
    title.setSpans(spans);
    title.setMaxLines(1);
    title.paint(painter, QRectF(text.left(), top, std::max<qreal>(0, text.width() - timeWidth - 8),
                                titleLine));

    const QColor tone = m_missed ? theme.colors.danger : theme.colors.textMuted;
    const qreal subtitleTop = top + titleLine + 2;
    paintPbxIcon(painter, QRectF(text.left(), subtitleTop + 2, 16, 16),
                 m_incoming ? lucide::phoneIncoming : lucide::phoneOutgoing, 14, tone);
    PbxTextStyle subtitle = theme.text.bodyMedium.withColor(tone);
    if (m_missed)
        subtitle = subtitle.withWeight(500);
    paintPbxLine(painter, QRectF(text.left() + 20, subtitleTop, text.width() - 20, subtitleLine),
                 m_summary, subtitle);
}

// The release has to fall inside the row, so dragging off it before letting go cancels the tap.
void HistoryCallRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onTap)
        m_onTap();
}

// Repeats of a held key do not tap again. Whatever is not handled goes to QWidget, which lets the
// parent have it.
void HistoryCallRow::keyPressEvent(QKeyEvent *event)
{
    if (m_onTap && !event->isAutoRepeat() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space)) {
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace halvestra
