/*
 * Builds the fixed column of a chat page once, then swaps what stands in it. A subclass fills the
 * column through setHeader(), keepInBody() and placeComposer(), and answers state changes with
 * scheduleRefresh(), which runs its refresh() on a later turn of the event loop. The body is a
 * stack that holds the kept list and at most one view of the moment.
 */
#include "app/screens/chat/chat_page.h"

#include "app/screens/chat/chat_offline_banner.h"
#include "app/screens/chat/composer.h"
#include "app/screens/chat/typing_line.h"
#include "app/shell/phone_status_banner.h"
#include "design/empty_state_view.h"
#include "design/failure_view.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "l10n/app_localizations.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace halvestra {

ChatPage::ChatPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    const AppLocalizations &l10n = AppLocalizations::of(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PhoneProblemBanner(container, QMargins(16, 8, 16, 0), this));
    // The header gets a layout of its own so that a replacement lands between the two banners,
    // without an index into the outer column.
    m_headerHolder = new QVBoxLayout;
    m_headerHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_headerHolder);
    column->addWidget(new ChatOfflineBanner(container, this));

    m_bodyArea = new QWidget(this);
    m_bodyStack = new QStackedLayout(m_bodyArea);
    // The stretch of 1 gives the body the spare height, which keeps the foot at the bottom.
    column->addWidget(m_bodyArea, 1);
    // The list keeps some free space above what follows it.
    column->addSpacing(12);

    m_typing = new TypingLine({}, this);
    m_typing->hide();
    column->addWidget(m_typing);
    m_departed =
        new PbxInfoBanner({}, l10n.chatPeerDeparted(), lucide::userRoundX, nullptr, false, this);
    m_departed->setObjectName(QStringLiteral("departed-banner"));
    m_departed->setContentsMargins(16, 0, 16, 12);
    m_departed->hide();
    column->addWidget(m_departed);
    // The page puts its composer in here.
    m_composerSlot = new QWidget(this);
    m_composerSlot->setObjectName(QStringLiteral("composer-slot"));
    auto *slotColumn = new QVBoxLayout(m_composerSlot);
    slotColumn->setContentsMargins(0, 0, 0, 0);
    m_composerSlot->hide();
    column->addWidget(m_composerSlot);
}

// Three changes in one turn start one timer and cause one refresh. The timer is bound to the page,
// so a page destroyed before it fires is not refreshed.
void ChatPage::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before refresh(), so that a change made during the refresh can schedule another
        // one.
        m_refreshPending = false;
        refresh();
    });
}

// Null until a first view has been put in the stack.
QWidget *ChatPage::body() const
{
    return m_bodyStack->currentWidget();
}

// Call this once for a page, since nothing here removes an earlier composer. The composer is a
// child of the slot, so showFoot() hides or shows it by way of the slot.
void ChatPage::placeComposer(const QString &conversationId,
                             const std::optional<QString> &threadRootId,
                             std::function<void()> onSent)
{
    m_composer =
        new Composer(m_container, conversationId, threadRootId, std::move(onSent), m_composerSlot);
    m_composerSlot->layout()->addWidget(m_composer);
}

// Deletes the old header at once, so the new one must be a different widget and the call must not
// come from inside the old one.
void ChatPage::setHeader(QWidget *header)
{
    delete m_header;
    m_header = header;
    m_headerHolder->addWidget(header);
}

void ChatPage::keepInBody(QWidget *list)
{
    m_kept = list;
    m_bodyStack->addWidget(list);
}

// Takes over a new view and deletes the previous view of the moment at once; the kept list is
// never deleted here. The call must not come from code still running inside the old view.
void ChatPage::showInBody(QWidget *view)
{
    // Without this return, passing the view already shown would delete it and then show a dangling
    // pointer.
    if (view == m_moment)
        return;
    delete m_moment;
    m_moment = nullptr;
    // The kept list is already in the stack, so it only needs to become current.
    if (view != m_kept) {
        m_moment = view;
        m_bodyStack->addWidget(view);
    }
    m_bodyStack->setCurrentWidget(view);
}

void ChatPage::showGone(const QString &title, const QString &body)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *view = new EmptyStateView(lucide::messageSquareOff, title, body,
                                    EmptyStateView::Action{l10n.chatBackToConversations(), 0,
                                                           goTo(m_container, Routes::chat())},
                                    std::nullopt, m_bodyArea);
    view->setObjectName(QStringLiteral("page-gone"));
    showInBody(view);
}

void ChatPage::showFailure(bool offline, const QString &failed, std::function<void()> retry)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *view = new FailureView(offline ? l10n.chatMessagesOffline() : failed, std::move(retry),
                                 m_bodyArea);
    view->setObjectName(QStringLiteral("page-failed"));
    showInBody(view);
}

// With writable true, departed picks the notice or the composer, never both. With writable false
// neither shows, whatever departed says.
void ChatPage::showFoot(const QList<ActorRef> &typers, bool gone, bool writable, bool departed)
{
    m_typing->setTypers(typers);
    m_typing->setVisible(!typers.isEmpty() && !gone);
    m_departed->setVisible(writable && departed);
    m_composerSlot->setVisible(writable && !departed);
}

} // namespace halvestra
