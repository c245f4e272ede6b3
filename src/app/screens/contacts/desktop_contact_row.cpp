/*
 * Draws one contact entry by hand on top of a tappable row. The avatar is a real child widget; the
 * name, suffix, presence word and second line are painted in paintEvent() from content fixed at
 * construction. Painted text is not exposed to assistive tools by itself, so the constructor also
 * sets an accessible name. A change in content or selection needs a new row.
 */
#include "app/screens/contacts/desktop_contact_row.h"

#include "design/desktop_chrome.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_avatar.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace halvestra {

namespace {

constexpr int kMinHeight = 56;
// PbxAvatar gets its size from whoever creates it, so this must match the 36 passed there; the
// centring and the left edge of the text depend on it.
constexpr int kAvatar = 36;
constexpr int kSide = 12;
constexpr int kGap = 12;

} // namespace

DesktopContactRow::DesktopContactRow(PbxAvatar *avatar, Content content, bool selected,
                                     std::function<void()> onTap, QWidget *parent)
    : PbxTapRow(std::move(onTap), parent)
    , m_avatar(avatar)
    , m_content(std::move(content))
    , m_selected(selected)
{
    // The avatar arrives without a parent; from here the row owns it.
    m_avatar->setParent(this);
    setPbxAccessibleRole(m_avatar, PbxAccessibleRole::hidden);
    setMinimumHeight(kMinHeight);
    QStringList parts{m_content.name};
    if (m_content.presence)
        parts << m_content.presence->label;
    parts << m_content.subtitle;
    setAccessibleName(parts.join(QStringLiteral(", ")));
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setPbxAccessibleSelected(this, selected);
}

QSize DesktopContactRow::sizeHint() const
{
    return {300, kMinHeight};
}

void DesktopContactRow::resizeEvent(QResizeEvent *)
{
    m_avatar->move(kSide, (height() - kAvatar) / 2);
}

void DesktopContactRow::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        const qreal radius = isMacDesktop(this) ? 12 : 10;
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), radius, radius);
        painter.fillPath(box, theme.colors.primarySoft);
    }
    const QColor ink = m_selected ? theme.colors.onPrimarySoft : theme.colors.text;
    const PbxTextStyle name = theme.text.titleSmall.withColor(ink);
    const PbxTextStyle second = theme.text.bodySmall.withColor(theme.colors.textMuted);
    // A row 300 wide has its text start at 12 + 36 + 12 = 60 and leaves 300 - 60 - 12 = 228 for
    // it.
    const qreal left = kSide + kAvatar + kGap;
    const qreal width = std::max<qreal>(0, this->width() - left - kSide);
    const qreal top = (height() - name.lineHeight() - 2 - second.lineHeight()) / 2;

    const PbxTextStyle suffix = name.withColor(theme.colors.textMuted);
    const QString tail = m_content.suffix.isEmpty() ? QString() : u' ' + m_content.suffix;
    const qreal tailWidth = tail.isEmpty() ? 0 : pbxTextWidth(tail, suffix);
    // The suffix is given its width first, so a long name is shortened before it. With 228
    // available and a suffix of 30, the name gets at most 198; a name measuring 80 takes 81 and
    // the suffix follows directly.
    const qreal nameWidth = std::min(pbxTextWidth(m_content.name, name) + 1, width - tailWidth);
    paintPbxLine(painter, QRectF(left, top, std::max<qreal>(0, nameWidth), name.lineHeight()),
                 m_content.name, name);
    if (!tail.isEmpty())
        paintPbxLine(painter, QRectF(left + nameWidth, top, tailWidth, name.lineHeight()), tail,
                     suffix);

    const qreal lineTop = top + name.lineHeight() + 2;
    qreal x = left;
    if (m_content.presence) {
        const QString label = m_content.presence->label + QStringLiteral(", ");
        const PbxTextStyle word =
            second.withWeight(500).withColor(m_selected ? ink : m_content.presence->color);
        const qreal labelWidth = std::min(pbxTextWidth(label, word) + 1, width);
        paintPbxLine(painter, QRectF(x, lineTop, labelWidth, second.lineHeight()), label, word);
        x += labelWidth;
    }
    // The subtitle gets what the presence word leaves: with 228 in all and a word of 51, that is
    // 177.
    paintPbxLine(painter,
                 QRectF(x, lineTop, std::max<qreal>(0, left + width - x), second.lineHeight()),
                 m_content.subtitle, second);
}

} // namespace halvestra
