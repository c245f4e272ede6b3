/*
 * Lists the people a mention can name and hands the chosen one to a callback. A changed query and
 * a change in the watched members both lead to the same rebuild, which reads the provider's
 * current state, filters it by the stored query and replaces the whole content of the scroll area.
 * Because the query is kept in the widget, members that arrive later are filtered by what has been
 * typed so far.
 */
#include "app/screens/chat/mention_picker.h"

#include "app/screens/chat/actor_avatar.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_list_row.h"
#include "design/pbx_spinner.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/conversation/mention_query.h"
#include "features/chat/conversation_members.h"
#include "l10n/app_localizations.h"
#include "runtime/providers/provider_container.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

namespace {

constexpr int avatarSize = 32;

PbxListRow *pickerRow(const QString &title, const QString &subtitle, QWidget *avatar,
                      std::function<void()> onTap)
{
    auto *row = new PbxListRow(title);
    row->setObjectName(QStringLiteral("mention-row"));
    row->setMinHeight(48);
    row->setLeading(avatar);
    if (!subtitle.isEmpty())
        row->setSubtitle(subtitle);
    // An empty callback is what marks a row as not pickable: it is disabled and dimmed instead of
    // getting a tap handler.
    if (onTap) {
        row->setOnTap(std::move(onTap));
    } else {
        row->setEnabled(false);
        auto *dim = new QGraphicsOpacityEffect(row);
        dim->setOpacity(0.5);
        row->setGraphicsEffect(dim);
    }
    return row;
}

} // namespace

MentionPicker::MentionPicker(ProviderContainer &container, QString conversationId,
                             std::optional<QString> selfId,
                             std::function<void(ComposerMention)> onPick, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_conversationId(std::move(conversationId))
    , m_selfId(std::move(selfId))
    , m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("mention-picker"));
    const AppLocalizations &l10n = AppLocalizations::of(parent ? parent : this);
    setPbxAccessibleRole(this, PbxAccessibleRole::group);
    setAccessibleName(l10n.mentionPickerTitle());
    // Caps the panel's height; rows that do not fit are reached by scrolling.
    setMaximumHeight(maxHeight);
    auto *column = new QVBoxLayout(this);
    // The top margin of one pixel keeps the children off the border line that is painted there.
    column->setContentsMargins(0, 1, 0, 0);
    column->setSpacing(0);
    m_header = newPbxText({}, [](const PbxTheme &theme) {
        return theme.text.labelMedium.withColor(theme.colors.textMuted);
    });
    m_header->setObjectName(QStringLiteral("mention-picker-header"));
    m_header->setContentsMargins(16, 8, 16, 4);
    column->addWidget(m_header);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);
    // The callback ignores the value it receives, since the rebuild reads the provider itself and
    // so works the same for either trigger.
    container.watch(this, conversationMembersProvider(m_conversationId),
                    [this](const auto &) { rebuild(); });
    // The header was created without text and the scroll area without content, so both get their
    // first state here. This has to come after both exist.
    rebuild();
}

void MentionPicker::setQuery(const QString &query)
{
    // An unchanged query stops here, because a rebuild would discard and recreate each row for
    // nothing.
    if (query == m_query)
        return;
    m_query = query;
    rebuild();
}

void MentionPicker::rebuild()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_header->setText(m_query.isEmpty() ? l10n.mentionPickerTitle()
                                        : l10n.mentionPickerQuery(m_query));
    const auto members = m_container.read(conversationMembersProvider(m_conversationId))->state();
    // A failed read counts as no members.
    const QList<ConversationMember> loaded =
        members.hasError() ? QList<ConversationMember>()
                           : members.value.value_or(QList<ConversationMember>());
    // The same localised word is used for matching, for the row's title and for the mention that
    // is picked, so the three cannot differ.
    const QString everyoneWord = l10n.chatMentionEveryone();
    const MentionCandidates candidates = mentionCandidates(loaded, m_query, m_selfId, everyoneWord);

    auto *rows = new QWidget;
    auto *list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (const MentionCandidate &candidate : candidates.members) {
        const ConversationMember &member = candidate.member;
        std::function<void()> pick;
        // For a member who is not pickable the callback stays empty, which disables the row, and
        // the subtitle below says the account is inactive instead of showing a number.
        if (candidate.pickable) {
            // Copies the actor part of the member into the closure. The member belongs to a local
            // list that is gone by the time the row is tapped, so a reference would dangle.
            pick = [this, actor = static_cast<const ActorRef &>(member)] {
                m_onPick(ComposerMention::person(actor));
            };
        }
        list->addWidget(pickerRow(member.displayName,
                                  candidate.pickable ? member.numberLabel.value_or(QString())
                                                     : l10n.chatAccountInactive(),
                                  new ActorAvatar(member.displayName, std::nullopt, avatarSize),
                                  std::move(pick)));
    }
    // The everyone row is added after the members, so it sits at the end of the list.
    if (candidates.everyone) {
        auto *icon = new PbxAvatar(avatarSize);
        icon->setIcon(lucide::atSign);
        icon->setTone(PbxAvatarTone::primary);
        list->addWidget(
            pickerRow(QStringLiteral("@") + everyoneWord,
                      l10n.mentionEveryoneNotifies(double(candidates.everyoneCount)), icon,
                      [this, everyoneWord] { m_onPick(ComposerMention::everyone(everyoneWord)); }));
    }
    // The spinner appears only when there is nothing to list and a load is running; a reload that
    // still has matching rows keeps showing them. With nothing to list and no load running, which
    // includes a failed read that offers no rows, the no-match text is shown.
    const bool empty = candidates.members.isEmpty() && !candidates.everyone;
    if (empty && members.loading) {
        list->addWidget(new PbxSpinner, 0, Qt::AlignHCenter);
    } else if (empty) {
        auto *none = newPbxText(l10n.mentionPickerNoMatch(m_query), [](const PbxTheme &theme) {
            return theme.text.bodySmall.withColor(theme.colors.textMuted);
        });
        none->setObjectName(QStringLiteral("mention-no-match"));
        none->setContentsMargins(16, 8, 16, 12);
        list->addWidget(none);
    }
    // The content is stretched to the viewport, so this takes up the spare height and keeps a few
    // rows at the top.
    list->addStretch(1);
    // The scroll area takes ownership of the new content and deletes the previous one, so pointers
    // to old rows must not be kept across a rebuild.
    m_scroll->setWidget(rows);
    // The number of rows may have changed, so the surrounding layout is asked to measure the panel
    // again.
    updateGeometry();
}

void MentionPicker::paintEvent(QPaintEvent *)
{
    const PbxColors &colors = pbxColorsOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), colors.surface);
    painter.fillRect(QRect(0, 0, width(), 1), colors.border);
}

} // namespace halvestra
