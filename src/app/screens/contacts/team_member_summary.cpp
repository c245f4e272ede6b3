/*
 * Turns a team member into a tile of two painted lines beside an avatar widget. The constructor
 * fixes the texts that do not depend on the theme, while style() chooses the presence word, mark
 * and colour anew at each call. The avatar, the accessible name and the painting all draw on
 * style(), so they agree on the presence. Sizes and painting share the constants and text styles
 * below, and must change together.
 */
#include "app/screens/contacts/team_member_summary.h"

#include "app/screens/contacts/presence_style.h"
#include "design/pbx_avatar.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QPainter>

#include <algorithm>

namespace halvestra {

namespace {

constexpr int kAvatarSize = 44;
constexpr int kGap = 12;
constexpr int kLineGap = 2;

PbxTextStyle nameStyle(const PbxTheme &theme)
{
    return theme.text.titleSmall;
}

PbxTextStyle statusStyle(const PbxTheme &theme)
{
    return theme.text.bodySmall;
}

} // namespace

// A break replaces the quiet presences alone: available with onBreak set gives onBreak, while busy
// with onBreak set stays busy.
TeamPresence TeamMemberSummary::effectivePresence(const TeamMember &member)
{
    const bool quiet =
        member.presence == TeamPresence::available || member.presence == TeamPresence::unknown;
    return quiet && member.onBreak ? TeamPresence::onBreak : member.presence;
}

QString TeamMemberSummary::detailText(const TeamMember &member)
{
    if (!member.departmentName)
        return member.primaryNumber;
    return member.primaryNumber + QStringLiteral(", ") + *member.departmentName;
}

TeamMemberSummary::TeamMemberSummary(TeamMember member, bool onThisCall, QWidget *parent)
    : QWidget(parent)
    , m_member(std::move(member))
    , m_onThisCall(onThisCall)
    , m_l10n(&AppLocalizations::of(parent))
    , m_avatar(new PbxAvatar(kAvatarSize, this))
{
    // The leading space belongs to the mark, so its measured width includes the gap after the
    // name.
    if (m_member.self)
        m_you = QStringLiteral(" ") + m_l10n->teamYou();
    m_detail = QStringLiteral(", ") + detailText(m_member);
    m_avatar->setName(m_member.displayName);
    // style() reads the member, the call flag and the localisation, which the initialiser list has
    // set by now.
    m_avatar->setPresence(style().shape);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(nameText() + QStringLiteral(", ") + statusText());
}

PresenceStyle TeamMemberSummary::style() const
{
    const PbxColors &colors = pbxColorsOf(this);
    // The current call is tested first and so overrides both presence and break.
    if (m_onThisCall)
        return {m_l10n->teamOnThisCall(), PresenceShape::busy, colors.danger};
    return presenceStyle(*m_l10n, colors, effectivePresence(m_member));
}

QString TeamMemberSummary::nameText() const
{
    return m_member.displayName + m_you;
}

QString TeamMemberSummary::statusText() const
{
    return style().label + m_detail;
}

QSize TeamMemberSummary::sizeHint() const
{
    // Adding 0.5 before the cast rounds to the nearest pixel: line heights of 24.3 and 20.4 give
    // 24.3 + 2 + 20.4 + 0.5 = 47.2, so 47. Lower text leaves the avatar's 44 as the height.
    const PbxTheme &theme = pbxThemeOf(this);
    const int lines =
        int(nameStyle(theme).lineHeight() + kLineGap + statusStyle(theme).lineHeight() + 0.5);
    return QSize(kAvatarSize + kGap + 160, std::max(kAvatarSize, lines));
}

QSize TeamMemberSummary::minimumSizeHint() const
{
    return QSize(kAvatarSize + kGap, sizeHint().height());
}

void TeamMemberSummary::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    // No layout places the avatar, so it is centred here: a height of 60 puts it at (60 - 44) / 2
    // = 8.
    m_avatar->move(0, (height() - kAvatarSize) / 2);
    QPainter painter(this);
    const PbxTextStyle name = nameStyle(theme);
    const PbxTextStyle status = statusStyle(theme);
    const qreal left = kAvatarSize + kGap;
    const qreal width = std::max<qreal>(0, this->width() - left);
    const qreal top = (height() - name.lineHeight() - kLineGap - status.lineHeight()) / 2;

    // The name is cut first so that " (you)" stays readable.
    const PbxTextStyle you = name.withColor(theme.colors.textMuted);
    const qreal youWidth = m_you.isEmpty() ? 0 : pbxTextWidth(m_you, you);
    // With 200 to fill and 40 for the mark, a name of 180 is limited to 160. A name of 100 keeps
    // its width, and the mark follows directly at left + 100.
    const qreal nameWidth = std::min(pbxTextWidth(m_member.displayName, name), width - youWidth);
    paintPbxLine(painter, QRectF(left, top, std::max<qreal>(0, nameWidth), name.lineHeight()),
                 m_member.displayName, name);
    if (!m_you.isEmpty())
        paintPbxLine(painter, QRectF(left + nameWidth, top, youWidth, name.lineHeight()), m_you,
                     you);

    const PresenceStyle presence = style();
    const PbxTextStyle label = status.withWeight(500).withColor(presence.color);
    const qreal lineTop = top + name.lineHeight() + kLineGap;
    // The presence word takes its width first and the number and department get what remains, so a
    // narrow tile loses the detail before the word.
    const qreal labelWidth = std::min(pbxTextWidth(presence.label, label), width);
    paintPbxLine(painter, QRectF(left, lineTop, labelWidth, status.lineHeight()), presence.label,
                 label);
    paintPbxLine(painter,
                 QRectF(left + labelWidth, lineTop, std::max<qreal>(0, width - labelWidth),
                        status.lineHeight()),
                 m_detail, status.withColor(theme.colors.textMuted));
}

} // namespace halvestra
