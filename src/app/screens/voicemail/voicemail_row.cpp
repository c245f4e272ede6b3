/*
 * Paints one message of the list by hand around a single avatar child. The constructor fixes the
 * texts and states, resizeEvent() places the avatar and paintEvent() fits the lines into what is
 * left, both from the same constants. Nothing here changes a row's content later, so a changed
 * message needs a new row.
 */
#include "app/screens/voicemail/voicemail_row.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_avatar.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/voicemail/voicemail_records.h"
#include "l10n/app_localizations.h"

#include <QPainter>

namespace halvestra {

namespace {

constexpr int kMinHeight = 68;
constexpr int kAvatar = 44;
constexpr int kDot = 10;
const QMargins kPadding{20, 10, 20, 10};

} // namespace

VoicemailRow::VoicemailRow(const VoicemailMessage &message, const Texts &texts, bool expanded,
                           std::function<void()> onTap, QWidget *parent)
    : PbxTapRow(std::move(onTap), parent)
    , m_id(message.id)
    , m_texts(texts)
    , m_heard(message.heard)
    , m_expanded(expanded)
    , m_avatar(new PbxAvatar(kAvatar, this))
{
    m_avatar->setTone(PbxAvatarTone::muted);
    if (message.callerName)
        m_avatar->setName(*message.callerName);
    else
        m_avatar->setIcon(lucide::voicemail);
    // The row's own name already holds the caller, so a screen reader should not meet the avatar
    // as a second item.
    setPbxAccessibleRole(m_avatar, PbxAccessibleRole::hidden);
    setMinimumHeight(kMinHeight);

    // One node reads the caller, the details, the time and whether it is heard.
    QStringList parts{texts.caller, texts.details, texts.when};
    if (!m_heard)
        parts << AppLocalizations::of(parent).voicemailNotHeard();
    setAccessibleName(parts.join(QStringLiteral(", ")));
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setPbxAccessibleSelected(this, expanded);
}

QSize VoicemailRow::sizeHint() const
{
    return {320, kMinHeight};
}

void VoicemailRow::resizeEvent(QResizeEvent *)
{
    m_avatar->setGeometry(kPadding.left(), (height() - kAvatar) / 2, kAvatar, kAvatar);
}

void VoicemailRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const PbxTheme &theme = pbxThemeOf(this);
    if (m_expanded)
        painter.fillRect(rect(), theme.colors.primarySoft);
    // 20 + 44 + 12 = 76: the text starts 12 pixels right of the avatar.
    const int left = kPadding.left() + kAvatar + 12;
    int right = width() - kPadding.right();
    // The dot takes 22 pixels off the text: in a row 400 wide, right drops from 380 to 358 and the
    // dot covers 370 to 380.
    if (!m_heard) {
        right -= kDot + 12;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.primary);
        painter.drawEllipse(QRectF(right + 12, (height() - kDot) / 2.0, kDot, kDot));
    }
    const PbxTextStyle title =
        theme.text.bodyLarge.withWeight(m_heard ? 500 : 700).withColor(theme.colors.text);
    const PbxTextStyle meta = theme.text.bodySmall.withColor(theme.colors.textMuted);
    const qreal lineHeight = title.lineHeight();
    const qreal detailHeight = meta.lineHeight();
    // Centres both lines and the 2 pixel gap between them as one block.
    const qreal top = (height() - lineHeight - 2 - detailHeight) / 2;
    const qreal whenWidth = pbxTextWidth(m_texts.when, meta) + 1;
    paintPbxLine(painter, QRectF(right - whenWidth, top, whenWidth, lineHeight), m_texts.when, meta,
                 Qt::AlignRight);
    // The time has its room first and the caller gets the rest less 8 pixels; in a very narrow row
    // that stops at zero instead of a negative width.
    paintPbxLine(painter,
                 QRectF(left, top, std::max(0.0, right - whenWidth - 8 - left), lineHeight),
                 m_texts.caller, title);
    paintPbxLine(painter, QRectF(left, top + lineHeight + 2, right - left, detailHeight),
                 m_texts.details, meta);
}

} // namespace halvestra
