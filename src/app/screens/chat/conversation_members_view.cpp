/*
 * Draws a group's member list, and the sheet that picks a person to add to it. The view keeps a
 * fixed heading with a count above a body that is emptied and refilled from the member list
 * provider's state, so no row is ever updated in place. Adding and removing are handed to the
 * caller's functions, and the rows follow once the provider's state changes. The sheet joins a
 * search field to a result list and reports the picked person through a callback.
 */
#include "app/screens/chat/conversation_members_view.h"

#include "app/screens/chat/actor_avatar.h"
#include "app/screens/chat/cleared_layout.h"
#include "app/screens/chat/people_picker.h"
#include "design/name_and_number.h"
#include "design/notice.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_group_card.h"
#include "design/pbx_icon.h"
#include "design/pbx_list_row.h"
#include "design/pbx_sheet_grabber.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/skeleton_rows.h"
#include "features/chat/conversation_members.h"
#include "l10n/app_localizations.h"
#include "runtime/providers/provider_container.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvestra {

namespace {

QWidget *addRow(const AppLocalizations &l10n, std::function<void()> onTap)
{
    auto *row = new PbxListRow(l10n.chatMembersAdd());
    row->setObjectName(QStringLiteral("add-member"));
    // The box is as large as the 36 avatar of a member row, so this row lines up with the rows
    // below it.
    auto *circle = new PbxBox([](const PbxTheme &t) { return t.colors.primarySoft; }, 18);
    circle->setFixedSize(36, 36);
    auto *inCircle = new QHBoxLayout(circle);
    inCircle->setContentsMargins(0, 0, 0, 0);
    inCircle->addWidget(
        new PbxIcon(lucide::user, 20, [](const PbxTheme &t) { return t.colors.primary; }), 0,
        Qt::AlignCenter);
    row->setLeading(circle);
    row->setMinHeight(52);
    row->setAccessibleName(l10n.chatMembersAdd());
    row->setOnTap(std::move(onTap));
    return row;
}

} // namespace

ConversationMembersView::ConversationMembersView(ProviderContainer &container,
                                                 QString conversationId, bool owner,
                                                 std::optional<QString> ownActorId, Actions actions,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_conversationId(std::move(conversationId))
    , m_owner(owner)
    , m_ownActorId(std::move(ownActorId))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("conversation-members"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    PbxText *title = newPbxText(
        l10n.chatMembers(), [](const PbxTheme &t) { return t.text.titleMedium.resized(18, 24); });
    title->setHeading(true);
    heading->addWidget(title, 0, Qt::AlignBaseline);
    m_count = newPbxText({}, [](const PbxTheme &t) {
        return t.text.bodySmall.resized(13, 18).withColor(t.colors.textMuted);
    });
    m_count->setObjectName(QStringLiteral("members-count"));
    heading->addWidget(m_count, 1, Qt::AlignBaseline);
    column->addLayout(heading);
    // The heading is laid out once. rebuild() clears and fills this inner layout alone, so the
    // title and the count label outlive each refill.
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    column->addLayout(m_body);
    container.watch(this, conversationMemberListProvider(m_conversationId),
                    [this](const auto &) { rebuild(); });
    // Called directly too, so the body is filled before the constructor returns.
    rebuild();
}

// Refills the body from the provider's present state, which ends in one of three forms:
// placeholder rows while loading, a notice with a retry button on failure, or the card of members.
// Loading is tested first, so it wins over an error or an older value still held by the state.
void ConversationMembersView::rebuild()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const auto members =
        m_container.read(conversationMemberListProvider(m_conversationId))->state();
    // Must come before the branches below: each of them appends to the body, and the old rows
    // would otherwise stay above the new ones.
    clearLayout(m_body);
    // The count is blank while loading even if a value is there, so it does not stand above
    // placeholder rows.
    m_count->setText(members.hasValue() && !members.loading
                         ? l10n.chatDetailsMembers(double(members.value->size()))
                         : QString());
    if (members.loading) {
        auto *loading = new SkeletonRows(3, false, false, false);
        loading->setFixedHeight(200);
        m_body->addWidget(loading);
        return;
    }
    if (members.hasError() || !members.hasValue()) {
        auto *notice = new Notice(l10n.chatMembersUnreadable(), true);
        notice->setObjectName(QStringLiteral("members-failure"));
        m_body->addWidget(notice);
        auto *retry = new PbxButton(PbxButtonKind::text, l10n.chatPeopleTryAgain());
        retry->setObjectName(QStringLiteral("members-retry"));
        // The handler just drops the provider's state; the body is redrawn by the watch set up in
        // the constructor.
        connect(retry, &QAbstractButton::clicked, this, [this] {
            m_container.invalidate(conversationMemberListProvider(m_conversationId));
        });
        m_body->addWidget(retry, 0, Qt::AlignLeft);
        return;
    }
    // From here on a value is present: the two returns above took the loading, failed and empty
    // states.
    const QList<ConversationMember> list = *members.value;
    QList<QWidget *> rows;
    // The tap hands over the list as it was drawn, by copy. For an owner both actions have to be
    // set, since they are called without a check and an empty std::function throws.
    if (m_owner)
        rows << addRow(l10n, [this, list] { m_actions.add(list); });
    for (const ConversationMember &member : list) {
        // Without an own actor id no row counts as the user's own.
        const bool own = m_ownActorId && member.id == *m_ownActorId;
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("member-row"));
        row->setProperty("actorId", member.id);
        row->setMinimumHeight(56);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 8, 8);
        line->setSpacing(12);
        line->addWidget(new ActorAvatar(member.displayName, std::nullopt, 36));
        const QString name = own ? l10n.chatMembersYou(member.displayName) : member.displayName;
        auto *nameView = new NameAndNumber(name, member.numberLabel);
        nameView->setObjectName(QStringLiteral("member-name"));
        line->addWidget(nameView, 1);
        if (member.role == MemberRole::owner) {
            PbxText *mark = newPbxText(l10n.chatMembersOwner(), [](const PbxTheme &t) {
                return t.text.bodySmall.resized(13, 18).withColor(t.colors.textMuted);
            });
            mark->setObjectName(QStringLiteral("member-owner"));
            line->addWidget(mark);
        }
        if (m_owner && !own) {
            const QString tip = l10n.chatDetailsRemoveTitle(member.displayName);
            PbxButton *remove = PbxButton::iconButton(lucide::x, tip);
            remove->setObjectName(QStringLiteral("member-remove"));
            remove->setToolTip(tip);
            remove->setForegroundFn([](const PbxTheme &t) { return t.colors.textMuted; });
            // The member is captured by copy, because the local list it comes from ends with this
            // method while the button lives on.
            connect(remove, &QAbstractButton::clicked, this,
                    [this, member] { m_actions.remove(member); });
            line->addWidget(remove);
        }
        // The row itself carries the name for assistive technology, so the name view inside it is
        // hidden to keep the name from being announced twice.
        setPbxAccessibleRole(nameView, PbxAccessibleRole::hidden);
        row->setAccessibleName(name);
        rows << row;
    }
    m_body->addWidget(new PbxGroupCard(rows, 64));
}

AddMemberSheet::AddMemberSheet(ProviderContainer &container, const AppLocalizations &language,
                               QSet<QString> leftOut, std::function<void(const Person &)> onPicked,
                               QWidget *parent)
    : QWidget(parent)
{
    // Has to precede the lookup below, which finds its language through this widget's scope.
    setLocalizationScope(this, language);
    setObjectName(QStringLiteral("add-member-sheet"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new PbxSheetGrabber);
    PbxText *title =
        newPbxText(l10n.chatMembersAdd(), [](const PbxTheme &t) { return t.text.titleLarge; });
    title->setHeading(true);
    title->setContentsMargins(16, 8, 16, 0);
    column->addWidget(title);
    // The callback reads m_results when a query arrives, not now: the results are made just below.
    // Nothing may send a query before that, as the pointer is still null.
    auto *search = new PeopleSearchField(
        container, std::nullopt, [this](const QString &q) { m_results->setQuery(q); }, this);
    search->setContentsMargins(16, 0, 16, 0);
    column->addWidget(search);
    // Each row gets its own copy of the callback and the person, so a tap does not depend on the
    // result list still holding that person.
    m_results = new PeopleResults(
        container,
        [onPicked](const Person &person, QWidget *parent) {
            return new PersonRow(
                person, [onPicked, person] { onPicked(person); }, nullptr, std::nullopt, parent);
        },
        {}, this);
    m_results->setLeftOut(std::move(leftOut));
    column->addWidget(m_results, 1);
}

} // namespace halvestra
