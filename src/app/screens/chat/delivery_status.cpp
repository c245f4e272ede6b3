/*
 * Shows the state of one own message in one of three forms, chosen once in the constructor from
 * the bubble's pending entry. Delivered and sending messages are a line of text with a glyph,
 * painted directly. A failed one paints only its icon and leaves the text and the Retry button to
 * child widgets, because the text may need several lines. For that form heightForWidth and arrange
 * split the width in the same way, so the height reported to the layout fits the children placed
 * in it.
 */
#include "app/screens/chat/delivery_status.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"

#include <QPainter>

#include <cmath>

namespace halvestra {

namespace {

constexpr char32_t readGlyph = 0xE38E; // check-check
constexpr int smallGlyph = 14;
constexpr int failedGlyph = 16;
constexpr int gap = 4;
constexpr int failedGap = 6;

PbxTextStyle statusStyle(const PbxTheme &theme, bool desktop)
{
    // Desktop uses a smaller font but keeps the line height of the normal style, so the row's
    // height does not depend on the font size.
    const PbxTextStyle small = theme.text.bodySmall;
    return desktop ? small.resized(11, small.lineHeight()) : small;
}

PbxTextStyle failedStyle(const PbxTheme &theme)
{
    return theme.text.bodySmall.resized(13, 18).withWeight(500).withColor(theme.colors.danger);
}

} // namespace

// Matches the code exactly. With nullopt the constructor shows the plain "Not sent" text and no
// reason after it.
std::optional<QString> outboxFailureReason(const AppLocalizations &l10n, const DeviceCopy &copy,
                                           const OutboxEntry &entry)
{
    const QString code = entry.failureCode.value_or(QString());
    if (code == u"CHAT_MESSAGE_TOO_LONG")
        return l10n.chatErrorMessageTooLong();
    if (code == u"COLLABORATION_FORBIDDEN")
        return l10n.chatErrorForbidden();
    if (code == u"COLLABORATION_NOT_FOUND")
        return l10n.chatErrorNotFound();
    if (code == u"CLIENT_FILE_MISSING")
        return copy.chatAttachmentLost();
    return std::nullopt;
}

bool readByPeer(const std::optional<Conversation> &conversation, const TimelineBubble &bubble)
{
    // A read position covers everything up to it: with peerReadSeq 41, messages 40 and 41 are read
    // and 42 is only sent. Groups, an absent conversation and a peer without a read position all
    // give false.
    return conversation && conversation->kind != ConversationKind::group &&
           conversation->peerReadSeq && *conversation->peerReadSeq >= bubble.seq.value_or(0);
}

DeliveryStatus::DeliveryStatus(const TimelineBubble &bubble,
                               const std::optional<Conversation> &conversation, const QString &time,
                               bool desktop, std::function<QColor()> color,
                               std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent)
    , m_color(std::move(color))
{
    setObjectName(QStringLiteral("delivery-status"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // m_form has no default value, so each of the three branches has to set it before the role is
    // chosen from it further down.
    if (!bubble.pending) {
        m_form = Form::delivered;
        const bool read = readByPeer(conversation, bubble);
        m_text = read ? l10n.chatReadAt(time) : l10n.chatSentAt(time);
        m_glyph = read ? readGlyph : lucide::check;
    } else if (!bubble.pending->failed) {
        m_form = Form::sending;
        m_text = l10n.chatSending();
        m_glyph = lucide::clock;
    } else {
        m_form = Form::failed;
        m_text = l10n.chatNotSent();
        const DeviceCopy copy(l10n, desktop);
        if (const auto reason = outboxFailureReason(l10n, copy, *bubble.pending))
            m_text += QStringLiteral(". ") + *reason;
        m_failedText = newPbxText(m_text, failedStyle);
        m_failedText->setParent(this);
        // The whole widget already carries this text as its accessible name; hiding the child
        // keeps it from being read twice.
        setPbxAccessibleRole(m_failedText, PbxAccessibleRole::hidden);
        auto *retry = new PbxButton(PbxButtonKind::text, l10n.retry(), this);
        retry->setObjectName(QStringLiteral("retry"));
        // The same 32 px that arrange gives the button and that heightForWidth uses as its
        // minimum.
        retry->setMinimumHeightOverride(32);
        retry->setHorizontalPadding(8);
        retry->setLabelStyleSize(13, 18);
        retry->setForegroundFn([](const PbxTheme &theme) { return theme.colors.danger; });
        // The lambda holds its own copy of onRetry and calls it unchecked, so a failed bubble
        // needs a callable one.
        connect(retry, &QAbstractButton::clicked, this, [onRetry] { onRetry(); });
        m_retry = retry;
    }
    m_desktop = desktop;
    setAccessibleName(m_text);
    // A failure is read out when it appears: the message did not go.
    setPbxAccessibleRole(this, m_form == Form::failed ? PbxAccessibleRole::liveRegion
                                                      : PbxAccessibleRole::text);
    // Announced last, once the name and the live region role are in place.
    if (m_form == Form::failed)
        announcePbxChange(this);
}

QSize DeliveryStatus::sizeHint() const
{
    const PbxTheme &theme = pbxThemeOf(this);
    if (m_form == Form::failed) {
        // The hint for a failure assumes the text stays on one line: with a text of 100 and a
        // button of 60 the width is 16 + 6 + 100 + 4 + 60 = 186.
        const QSize retry = m_retry->sizeHint();
        const int text = int(std::ceil(pbxTextWidth(m_text, failedStyle(theme))));
        return QSize(failedGlyph + failedGap + text + gap + std::max(48, retry.width()),
                     std::max(32, retry.height()));
    }
    const PbxTextStyle style = statusStyle(theme, m_desktop);
    return QSize(int(std::ceil(pbxTextWidth(m_text, style))) + gap + smallGlyph,
                 int(std::ceil(std::max<qreal>(style.lineHeight(), smallGlyph))));
}

int DeliveryStatus::heightForWidth(int width) const
{
    if (m_form != Form::failed)
        return sizeHint().height();
    const int retry = std::max(48, m_retry->sizeHint().width());
    // The text gets what the icon, the gaps and the button leave: at 240 wide with a 60 px button
    // that is 240 - 16 - 6 - 4 - 60 = 154. The lower bound of 1 keeps the width positive in a very
    // narrow widget.
    const int textWidth = std::max(1, width - failedGlyph - failedGap - gap - retry);
    return std::max({32, m_failedText->heightForWidth(textWidth), failedGlyph});
}

void DeliveryStatus::arrange(int width) const
{
    if (m_form != Form::failed)
        return;
    const int retryWidth = std::max(48, m_retry->sizeHint().width());
    const int textLeft = failedGlyph + failedGap;
    const int textWidth = std::max(1, width - textLeft - gap - retryWidth);
    // Text and button are centred in the height that belongs to this width. If the text needs 54
    // px, the row is 54 high and the button starts at (54 - 32) / 2 = 11; a text of 18 px leaves
    // the row at 32 and starts at 7.
    const int height = heightForWidth(width);
    const int textHeight = m_failedText->heightForWidth(textWidth);
    m_failedText->setGeometry(textLeft, (height - textHeight) / 2, textWidth, textHeight);
    m_retry->setGeometry(width - retryWidth, (height - 32) / 2, retryWidth, 32);
}

void DeliveryStatus::resizeEvent(QResizeEvent *)
{
    arrange(width());
}

void DeliveryStatus::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_form == Form::failed) {
        paintPbxIcon(painter, QRectF(0, (height() - failedGlyph) / 2.0, failedGlyph, failedGlyph),
                     lucide::circleExclamation, failedGlyph, theme.colors.danger);
        return;
    }
    // Asked for on each paint, so a changed colour shows at the next repaint. The failed form has
    // returned by now and never uses it.
    const QColor color = m_color();
    const PbxTextStyle style = statusStyle(theme, m_desktop).withColor(color);
    const qreal textWidth = pbxTextWidth(m_text, style) + 1;
    const qreal glyphTop = (height() - smallGlyph) / 2.0;
    if (m_form == Form::delivered) {
        // Right-aligned in the meta line: the text, then the mark.
        const qreal left = width() - smallGlyph - gap - textWidth;
        paintPbxLine(painter, QRectF(left, 0, textWidth, height()), m_text, style);
        paintPbxIcon(painter, QRectF(width() - smallGlyph, glyphTop, smallGlyph, smallGlyph),
                     m_glyph, smallGlyph, color);
    } else {
        // The block is right-aligned as in the delivered form, but the glyph leads: at 200 wide
        // with a text width of 81, the clock stands at 101 and the text runs from 119 to 200.
        const qreal left = width() - smallGlyph - gap - textWidth;
        paintPbxIcon(painter, QRectF(left, glyphTop, smallGlyph, smallGlyph), m_glyph, smallGlyph,
                     color);
        paintPbxLine(painter, QRectF(left + smallGlyph + gap, 0, textWidth, height()), m_text,
                     style);
    }
}

} // namespace halvestra
