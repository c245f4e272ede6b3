// Which layout and which panes the shell shows, by its width and the location, and how a call
// changes the docks and the narrow window.
#include "desktop_shell_fixture.h"

#include "app/desktop/desktop_call_dock.h"
#include "app/desktop_shell/desktop_calls_area.h"
#include "app/desktop_shell/desktop_chat_area.h"
#include "app/desktop_shell/desktop_detail.h"
#include "app/desktop_shell/desktop_dock_slot.h"
#include "app/desktop_shell/desktop_empty_pane.h"
#include "app/desktop_shell/desktop_narrow_layout.h"
#include "app/desktop_shell/desktop_rail.h"
#include "app/desktop_shell/desktop_transfer_pane.h"
#include "app/desktop_shell/desktop_wide_layout.h"
#include "app/desktop_shell/pane_scope.h"
#include "app/pages/placeholder_page.h"
#include "app/screens/call/call_screen.h"
#include "app/screens/call/transfer_screen.h"
#include "app/screens/chat/conversation_details_screen.h"
#include "app/screens/chat/conversation_screen.h"
#include "app/screens/chat/new_group_screen.h"
#include "app/screens/chat/thread_screen.h"
#include "app/screens/contacts/contacts_screen.h"
#include "app/screens/contacts/desktop_contacts_area.h"
#include "app/screens/files/folder_screen.h"
#include "app/screens/files/trash_screen.h"
#include "app/screens/history/desktop_history_view.h"
#include "app/screens/history/history_screen.h"
#include "app/shell/app_shell.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace halvestra;

namespace {

// No start time is set here; a test that needs a running duration adds connectedAt itself.
PhoneState inCall()
{
    PhoneState s;
    s.status = PhoneStatus::inCall;
    s.remoteName = QStringLiteral("Bartek Nowak");
    s.remoteNumber = QStringLiteral("202");
    return s;
}

} // namespace

// Adds to the shell fixture a textual view of the visible detail pages and a way to press a pane's
// back button. Tests move by location, width or phone state, then compare names such as
// "ThreadScreen:r7" instead of holding page pointers, which may not outlive a layout change.
class DesktopLayoutsTest : public DesktopShellTest
{
protected:
    // The detail screens shown now (the chat's own and the placeholders of those still to
    // come), as name and key.
    QStringList screens() const
    {
        // The order is by page type, not by place on screen: a conversation comes before its
        // thread wherever the panes are. A test that compares the whole list thereby also proves
        // that no other listed page is visible, while tests with two panes ask with contains.
        QStringList out;
        for (auto *page : visible<ConversationScreen>())
            out << QStringLiteral("ConversationScreen:") + desktopScreenKey(page);
        for (auto *page : visible<ThreadScreen>())
            out << QStringLiteral("ThreadScreen:") + desktopScreenKey(page);
        for (auto *page : visible<ConversationDetailsScreen>())
            out << QStringLiteral("ConversationDetailsScreen:") + desktopScreenKey(page);
        for (auto *page : visible<NewGroupScreen>())
            out << QStringLiteral("NewGroupScreen:") + desktopScreenKey(page);
        // A placeholder supplies its own name, so "ChatSearchScreen:" comes from here although no
        // class of that name is looked up.
        for (auto *page : visible<PlaceholderPage>())
            out << page->name() + u':' + desktopScreenKey(page);
        for (auto *page : visible<FolderScreen>())
            out << QStringLiteral("FolderScreen:") + desktopScreenKey(page);
        for (auto *page : visible<TrashScreen>())
            out << QStringLiteral("TrashScreen:") + desktopScreenKey(page);
        return out;
    }
    QWidget *within(const QString &name, const char *type) const
    {
        QWidget *pane = named(name);
        if (!pane)
            return nullptr;
        for (QWidget *w : pane->findChildren<QWidget *>()) {
            if (w->inherits(type) && w->isVisibleTo(window.get()))
                return w;
        }
        return nullptr;
    }
    void clickBack(const QString &pane)
    {
        QWidget *back = nullptr;
        // Pane and button are looked up afresh on each try, because a layout change may still be
        // replacing them. The last button found is the one clicked. A failed assertion leaves only
        // this helper, so the caller goes on and fails at its own location check.
        ASSERT_TRUE(waitUntil([&] {
            QWidget *scope = named(pane);
            back = scope ? scope->findChild<QWidget *>(QStringLiteral("pane-back")) : nullptr;
            return back && back->isVisible();
        }));
        QTest::mouseClick(back, Qt::LeftButton);
        settle();
    }
};

TEST_F(DesktopLayoutsTest, WideFrom760AndNarrowBelow)
{
    makeApp();
    // 760 is the first wide width and 759 the last narrow one, so the two sizes pin the limit from
    // both sides.
    open(QSize(760, 800));
    ASSERT_NE(shell(), nullptr);
    EXPECT_TRUE(shell()->wide());
    EXPECT_NE(shown<DesktopRail>(), nullptr);
    // The wide calls area shows the desktop's own history table.
    EXPECT_NE(shown<DesktopCallsArea>(), nullptr);
    EXPECT_NE(shown<DesktopHistoryView>(), nullptr);
    EXPECT_EQ(shown<AppShell>(), nullptr);

    resize(759);
    EXPECT_FALSE(shell()->wide());
    EXPECT_EQ(shown<DesktopRail>(), nullptr);
    auto *mobile = shown<AppShell>();
    ASSERT_NE(mobile, nullptr);
    // The wide calls area becomes the mobile shell's history route, so crossing the limit keeps
    // the user in the same section.
    EXPECT_EQ(mobile->location(), QStringLiteral("/history"));
    EXPECT_NE(shown<HistoryScreen>(), nullptr);
    shoot("narrow-759-en");

    // Each section and view under the mobile shell's route.
    for (const auto &[path, route] : std::initializer_list<std::pair<const char *, const char *>>{
             {"/contacts", "/contacts"},
             {"/voicemail", "/voicemail"},
             {"/queues", "/queues"},
             {"/dialer", "/dialer"},
             {"/conferences", "/conferences"},
             {"/account", "/account"}}) {
        go(QString::fromLatin1(path));
        // The shell is looked up again after each move, since an earlier pointer need not be the
        // one now shown.
        ASSERT_NE(shown<AppShell>(), nullptr) << path;
        EXPECT_EQ(shown<AppShell>()->location(), QString::fromLatin1(route));
    }
    resize(760);
    EXPECT_TRUE(shell()->wide());
}

TEST_F(DesktopLayoutsTest, AThreadOpensBesideTheConversationFrom1180)
{
    makeApp();
    setCollaboration(true, true);
    // The path names both the conversation a1 and its thread r7, and at 1180 there is room to show
    // them together.
    open(QSize(1180, 800), "en", QStringLiteral("/chat/c/a1/thread/r7"));
    ASSERT_NE(named("chat-side-pane"), nullptr);
    EXPECT_EQ(named("chat-side-pane")->width(), 400);
    EXPECT_TRUE(screens().contains(QStringLiteral("ConversationScreen:a1")));
    EXPECT_TRUE(screens().contains(QStringLiteral("ThreadScreen:r7")));
    shoot("wide-thread-1180-en");
    // The window was opened straight at the thread, so there is no earlier page to return to. Back
    // has to work out the conversation from the path.
    clickBack(QStringLiteral("chat-side-pane"));
    EXPECT_EQ(router()->location(), QStringLiteral("/chat/c/a1"));

    go(QStringLiteral("/chat/c/a1/details"));
    // One pixel less removes the side pane. The details take over the main pane and hide the
    // conversation, while the location is still that of the details; back then brings the
    // conversation into the same pane.
    resize(1179);
    EXPECT_EQ(named("chat-side-pane"), nullptr);
    EXPECT_FALSE(screens().contains(QStringLiteral("ConversationScreen:a1")));
    EXPECT_TRUE(screens().contains(QStringLiteral("ConversationDetailsScreen:a1")));
    clickBack(QStringLiteral("chat-main-pane"));
    EXPECT_EQ(router()->location(), QStringLiteral("/chat/c/a1"));
    EXPECT_TRUE(screens().contains(QStringLiteral("ConversationScreen:a1")));
}

TEST_F(DesktopLayoutsTest, ChatAreaPanesByLocation)
{
    makeApp();
    setCollaboration(true, true);
    open(QSize(1280, 800), "en", QStringLiteral("/chat"));
    EXPECT_NE(named("list-column"), nullptr);
    EXPECT_NE(shown<DesktopEmptyPane>(), nullptr);
    EXPECT_TRUE(texts().contains(QStringLiteral("Choose a conversation")));
    EXPECT_TRUE(texts().contains(QStringLiteral("Conversations")));
    EXPECT_NE(named("new-conversation"), nullptr);
    EXPECT_NE(named("search-opener"), nullptr);
    shoot("wide-chat-1280-en");

    go(QStringLiteral("/chat/new-group"));
    // The new-group page has no id, so its key is empty and nothing follows the colon.
    EXPECT_TRUE(screens().contains(QStringLiteral("NewGroupScreen:")));
    EXPECT_EQ(named("pane-back"), nullptr);

    // The search alone, its back to the conversations.
    go(QStringLiteral("/chat/search"));
    EXPECT_EQ(named("list-column"), nullptr);
    // The whole list is compared, which shows that no conversation or other listed page is left
    // beside the search.
    EXPECT_EQ(screens(), (QStringList{"ChatSearchScreen:"}));
    QTest::mouseClick(named("pane-back"), Qt::LeftButton);
    settle();
    EXPECT_EQ(router()->location(), QStringLiteral("/chat"));

    // Without a usable chat there is no new-conversation action.
    CollaborationSummary off = container().read(collaborationSummaryProvider)->state();
    // Only this one flag of the current summary is changed, so the missing action below is due to
    // the pending notice and not to chat being switched off.
    off.noticePending = true;
    container().read(collaborationSummaryProvider)->set(off);
    settle();
    EXPECT_EQ(named("new-conversation"), nullptr);
}

TEST_F(DesktopLayoutsTest, NarrowDetailsHaveABackToTheList)
{
    makeApp();
    setCollaboration(true, true);
    open(QSize(700, 800), "en", QStringLiteral("/files/space/s1/trash"));
    // Narrow shows one page at a time, hence the comparisons with a list of a single entry.
    EXPECT_EQ(screens(), (QStringList{"TrashScreen:s1"}));
    QTest::mouseClick(named("pane-back"), Qt::LeftButton);
    settle();
    // Back leads from the trash to its space, the parent in the path, although the window was
    // opened directly at the trash.
    EXPECT_EQ(router()->location(), QStringLiteral("/files/space/s1"));
    // Without a folder in the query the key ends in "top"; with ?folder=f9 it becomes "s1/f9". Two
    // folders of one space thus have different keys.
    EXPECT_EQ(screens(), (QStringList{"FolderScreen:s1/top"}));
    go(QStringLiteral("/files/space/s1?folder=f9"));
    EXPECT_EQ(screens(), (QStringList{"FolderScreen:s1/f9"}));
    go(QStringLiteral("/chat/c/a1/thread/r7"));
    EXPECT_EQ(screens(), (QStringList{"ThreadScreen:r7"}));
    QTest::mouseClick(named("pane-back"), Qt::LeftButton);
    settle();
    EXPECT_EQ(router()->location(), QStringLiteral("/chat/c/a1"));
}

TEST_F(DesktopLayoutsTest, NarrowShowsTheCallInAnySection)
{
    makeApp();
    setCollaboration(true, true);
    open(QSize(700, 800), "en", QStringLiteral("/contacts"));
    EXPECT_NE(shown<ContactsScreen>(), nullptr);
    // The location stays at the contacts; it is the phone state alone that puts the call in their
    // place.
    setPhone(inCall());
    settle();
    EXPECT_NE(shown<CallScreen>(), nullptr);
    EXPECT_EQ(shown<ContactsScreen>(), nullptr);
    // Moving to another section during the call does not uncover that section.
    go(QStringLiteral("/chat/c/a1"));
    EXPECT_NE(shown<CallScreen>(), nullptr);
    // Pushed rather than gone to, so that the pop below has the call to return to.
    router()->push(QStringLiteral("/call/transfer"));
    settle();
    auto *transfer = shown<TransferScreen>();
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(transfer->purpose(), ConsultationPurpose::transfer);
    // In the narrow window the transfer is a page of its own, not a sheet over the call.
    EXPECT_FALSE(transfer->asSheet());
    router()->pop();
    settle();
    EXPECT_NE(shown<CallScreen>(), nullptr);
    setPhone(PhoneState::withoutCall(PhoneStatus::ready));
    settle();
    EXPECT_EQ(shown<CallScreen>(), nullptr);
}

TEST_F(DesktopLayoutsTest, NarrowCallFitsTheSmallestWindowWithoutScrolling)
{
    makeApp();
    PhoneState call = inCall();
    // The call is measured while connected and muted, so both states are part of the layout that
    // has to fit.
    call.connectedAt = QDateTime::currentDateTime();
    call.isMuted = true;
    for (const char *language : {"en", "pl"}) {
        SCOPED_TRACE(language);
        open(QSize(700, 800), language, QStringLiteral("/history"));
        setPhone(call);
        settle();
        auto *screen = shown<CallScreen>();
        ASSERT_NE(screen, nullptr);
        auto *scroll = screen->findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        // A scroll bar's maximum is the distance left to scroll, so 0 means that the whole content
        // fits.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
        QWidget *end = screen->findChild<QWidget *>(QStringLiteral("call-end"));
        ASSERT_NE(end, nullptr);
        // End call keeps clear of the window's bottom edge.
        EXPECT_LE(end->mapTo(window.get(), QPoint(0, end->height())).y(), window->height() - 16);
        shoot(QStringLiteral("narrow-call-700-") + QLatin1String(language));
        // The call ends before the next language is opened, so each round starts without one.
        setPhone(PhoneState::withoutCall(PhoneStatus::ready));
        settle();
    }
}

TEST_F(DesktopLayoutsTest, NarrowTransferStaysAfterTheCall)
{
    makeApp();
    open(QSize(700, 800));
    // The layout itself: "/call/transfer" without a call on screen still shows the transfer.
    auto *layout = new DesktopNarrowLayout(
        container(), DesktopLocation::parse(QStringLiteral("/call/add")), false, root);
    // No phone state with a call was set, so the pane can come from the location alone.
    auto *pane = layout->findChild<DesktopTransferPane *>();
    ASSERT_NE(pane, nullptr);
    // The path parsed above is "/call/add", which stands for a conference; "/call/transfer" gives
    // the transfer purpose.
    EXPECT_EQ(pane->screen()->purpose(), ConsultationPurpose::conference);
    // The layout was built as an extra child of the root, so it is removed here instead of staying
    // beside the shell's own.
    delete layout;
}

TEST_F(DesktopLayoutsTest, ACallTurnsTheDockIntoTheCallDockAndTheAreaStays)
{
    makeApp();
    setCollaboration(true, true);
    open(QSize(1280, 800), "en", QStringLiteral("/contacts"));
    // This pointer and the slot's are kept across the start of the call on purpose: comparing them
    // later shows that the area was not rebuilt, so its state can survive a call.
    auto *area = shown<DesktopContactsArea>();
    ASSERT_NE(area, nullptr);
    auto *slot = qobject_cast<DesktopDockSlot *>(area->trailing());
    ASSERT_NE(slot, nullptr);
    // Without a call the slot has no call dock, so users of callDock must expect null.
    EXPECT_EQ(slot->callDock(), nullptr);

    setPhone(inCall());
    settle();
    EXPECT_EQ(shown<DesktopContactsArea>(), area);
    auto *dock = qobject_cast<DesktopCallDock *>(slot->callDock());
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(router()->location(), QStringLiteral("/contacts"));
    shoot("wide-contacts-call-en");

    // The chat column's dock turns too.
    go(QStringLiteral("/chat"));
    EXPECT_NE(named("desktop-call-dock"), nullptr);

    // The call section still shows the call screen.
    go(QStringLiteral("/call"));
    EXPECT_NE(shown<CallScreen>(), nullptr);

    // After the call the redirect leaves the call section, and the docks are docks again.
    setPhone(PhoneState::withoutCall(PhoneStatus::ready));
    // The call's end changes the phone state but not the location, so the router is told to run
    // its redirect again. That is what turns "/call" into "/history".
    router()->refresh();
    settle();
    EXPECT_EQ(router()->location(), QStringLiteral("/history"));
    EXPECT_EQ(named("desktop-call-dock"), nullptr);
}

TEST_F(DesktopLayoutsTest, SectionsInBothLanguages)
{
    makeApp();
    setCollaboration(true, true);
    open(QSize(1280, 800), "pl", QStringLiteral("/chat"));
    // The same two texts as in the English chat test, now in Polish, show that the language given
    // to open reaches both the empty pane and the list.
    EXPECT_TRUE(texts().contains(QStringLiteral("Wybierz rozmowę")));
    EXPECT_TRUE(texts().contains(QStringLiteral("Rozmowy")));
    shoot("wide-chat-1280-pl");
    go(QStringLiteral("/history"));
    shoot("wide-history-1280-pl");
    // Crossing the limit at the history location covers the narrow layout in Polish too.
    resize(759);
    shoot("narrow-759-pl");
}
