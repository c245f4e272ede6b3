/*
 * Lays out the chat section once, in the constructor, for one location and one shell width; there
 * is no method to update it, so another location or width takes a new area. A search fills the
 * whole area. Otherwise the row gets the conversations column, a main pane and, for a thread or
 * the details in a wide shell, a divider and a side pane. The screens inside the panes come from
 * desktopDetailFor().
 */
#include "app/desktop_shell/desktop_chat_area.h"

#include "app/desktop_shell/desktop_detail.h"
#include "app/desktop_shell/desktop_empty_pane.h"
#include "app/desktop_shell/desktop_list_column.h"
#include "app/desktop_shell/desktop_phone_dock.h"
#include "app/desktop_shell/pane_scope.h"
#include "app/pages/placeholder_page.h"
#include "app/screens/chat/new_conversation_sheet.h"
#include "design/desktop_icon_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"
#include "features/chat/collaboration_summary.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

namespace halvestra {

namespace {

// A 1-px line in the border colour.
class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), pbxColorsOf(this).border);
    }
};

} // namespace

DesktopChatArea::DesktopChatArea(ProviderContainer &container, const DesktopLocation &l,
                                 int shellWidth, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chat-area"));
    const AppLocalizations &l10n = AppLocalizations::of(parent ? parent : this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Returns before the column is built, so a search has neither the conversation list nor the
    // phone dock beside it.
    if (l.search) {
        row->addWidget(new PaneScope(desktopDetailFor(container, l, this), false,
                                     goTo(container, Routes::chat()), this));
        return;
    }

    const bool threadOrDetails = l.threadRootId || l.details;
    // The limit is inclusive: at 1180 px a thread opens beside its conversation, at 1179 px it
    // takes the conversation's place.
    const bool roomForSide = shellWidth >= sidePaneWidth;

    // Read once and not watched: whether the button for a new conversation is there is settled
    // when the area is made.
    const CollaborationSummary chat = container.read(collaborationSummaryProvider)->state();
    QList<QWidget *> actions;
    if (chat.chatUsable()) {
        auto *create = new DesktopIconButton(
            lucide::penSquare, l10n.shellNewConversation(),
            [this, &container] {
                // The click handler cannot wait for the sheet, so the task runs on by itself and
                // its errors are dropped.
                unawaited(showNewConversationSheet(this, container), ignoreTaskError);
            },
            20, this);
        create->setObjectName(QStringLiteral("new-conversation"));
        actions.append(create);
    }
    DesktopListColumn::Parts parts;
    parts.title = l10n.desktopConversations();
    parts.body = new PlaceholderPage(QStringLiteral("ChatListScreen"), Routes::chat(), this);
    parts.actions = actions;
    parts.width = 320;
    parts.searchOpener = true;
    parts.dock = new DesktopPhoneDock(container, false, true, this);
    row->addWidget(new DesktopListColumn(container, std::move(parts), this));

    QWidget *main = nullptr;
    // The order of the cases matters. A new group comes first, and the later cases may rely on a
    // conversation id being set.
    if (l.newGroup) {
        main = new PaneScope(desktopDetailFor(container, l, this), true, {}, this);
    } else if (!l.conversationId) {
        main = new DesktopEmptyPane(lucide::messageSquare, l10n.desktopChooseConversation(),
                                    l10n.desktopChooseConversationBody(), this);
    } else if (!threadOrDetails || roomForSide) {
        // A location with the conversation alone. Passing l itself would make desktopDetailFor()
        // return the thread or the details, which here belong in the side pane.
        DesktopLocation conversation;
        conversation.section = DesktopSection::chat;
        conversation.conversationId = l.conversationId;
        main = new PaneScope(desktopDetailFor(container, conversation, this), true, {}, this);
    } else {
        // Too narrow for two panes: the thread or the details replace the conversation, and the
        // pane's action leads to the location's list route.
        main = new PaneScope(desktopDetailFor(container, l, this), false,
                             goTo(container, l.listRoute()), this);
    }
    main->setObjectName(QStringLiteral("chat-main-pane"));
    row->addWidget(main, 1);

    // The id is checked again because it is dereferenced below; details without a conversation
    // leave just the empty pane.
    if (threadOrDetails && l.conversationId && roomForSide) {
        row->addWidget(new Divider(this));
        auto *side = new PaneScope(desktopDetailFor(container, l, this), false,
                                   goTo(container, Routes::conversation(*l.conversationId)), this);
        side->setObjectName(QStringLiteral("chat-side-pane"));
        // The main pane takes the rest. With a 320-px column, the 1-px divider and this pane, a
        // shell of 1180 px leaves it at most 459 px.
        side->setFixedWidth(400);
        row->addWidget(side);
    }
}

} // namespace halvestra
