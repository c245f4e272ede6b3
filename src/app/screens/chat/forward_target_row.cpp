/*
 * Assembles the whole row in the constructor: a helper picks the subtitle, and avatar, tick and
 * tap handler go to the base list row. The tick is set once from the given flag, so a row built
 * here keeps its selection state for its lifetime.
 */
#include "app/screens/chat/forward_target_row.h"

#include "app/screens/chat/actor_avatar.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_selection_mark.h"
#include "l10n/app_localizations.h"

#include <QGraphicsOpacityEffect>

namespace halvestra {

namespace {

QString subtitleOf(const AppLocalizations &l10n, const Conversation &conversation)
{
    // The read-only check comes first, so a read-only group shows that notice and not its member
    // count. A conversation without a peer or number label gives an empty string, and the row then
    // gets no subtitle.
    if (conversation.readOnly())
        return l10n.chatForwardReadOnly();
    if (conversation.kind == ConversationKind::group)
        return l10n.chatForwardGroupMembers(conversation.members);
    return conversation.peer ? conversation.peer->numberLabel.value_or(QString()) : QString();
}

} // namespace

ForwardTargetRow::ForwardTargetRow(const Conversation &conversation, bool selected, bool enabled,
                                   std::function<void()> onTap, QWidget *parent)
    : PbxListRow(conversation.displayName(), parent)
    , m_conversationId(conversation.id)
    , m_selected(selected)
    , m_enabled(enabled)
{
    setObjectName(QStringLiteral("forward-target"));
    const bool group = conversation.kind == ConversationKind::group;
    setLeading(new ActorAvatar(conversation.displayName(), std::nullopt, 40, group));
    const QString subtitle = subtitleOf(AppLocalizations::of(this), conversation);
    if (!subtitle.isEmpty())
        setSubtitle(subtitle);
    auto *mark = new PbxSelectionMark(selected, true);
    // The row itself reports the selected state, so the tick is kept out of the accessibility
    // tree.
    setPbxAccessibleRole(mark, PbxAccessibleRole::hidden);
    addTrailing(mark);
    setPbxAccessibleSelected(this, selected);
    if (enabled) {
        setOnTap(std::move(onTap));
    } else {
        setEnabled(false);
        auto *dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.5);
        setGraphicsEffect(dim);
    }
}

} // namespace halvestra
