// The desktop table: every shell path is the same empty page without a transition, and the
// shell lays the window out from the visible location, pushed pages included.
#include "desktop_shell_fixture.h"

#include "app/desktop_shell/desktop_transfer_pane.h"
#include "app/desktop_shell/desktop_wide_layout.h"
#include "app/screens/call/transfer_screen.h"

using namespace halvestra;

namespace {

// A running call with a remote party, as the transfer and add pages need one to act on.
PhoneState inCall()
{
    PhoneState s;
    s.status = PhoneStatus::inCall;
    s.remoteName = QStringLiteral("Bartek Nowak");
    s.remoteNumber = QStringLiteral("202");
    return s;
}

// Returns the first shell route, or null if the table has none. The pointer leads into the table,
// so the caller has to keep the table alive while using it.
const ShellRoute *shellOf(const RouteTable &table)
{
    for (const RouteEntry &entry : table) {
        if (const auto *shell = std::get_if<ShellRoute>(&entry))
            return shell;
    }
    return nullptr;
}

} // namespace

// Builds each page straight from the route table, without a router or window, and then compares
// the full list of paths, order included. A new shell route therefore has to be added to the list
// here.
TEST_F(DesktopShellTest, EveryShellRouteIsTheSameEmptyPageWithoutATransition)
{
    makeApp();
    const RouteTable table = desktopRoutes(container());
    const ShellRoute *shell = shellOf(table);
    ASSERT_NE(shell, nullptr);
    QStringList paths;
    for (const GoRoute &route : shell->routes) {
        paths << route.path;
        EXPECT_TRUE(route.noTransition) << route.path.toStdString();
        QWidget parent;
        RouteMatch match;
        // Passes the route's pattern itself, for example "/chat/c/:id", with no parameters filled
        // in, so a builder must not depend on them.
        match.location = route.path;
        std::unique_ptr<QWidget> page(route.build(match, &parent));
        // Takes the page from its parent, which leaves the unique_ptr as its sole owner.
        page->setParent(nullptr);
        EXPECT_EQ(page->objectName(), QStringLiteral("shell-pane"));
        // A maximum of 0 x 0 keeps the page from taking any room beside the shell.
        EXPECT_EQ(page->maximumSize(), QSize(0, 0));
    }
    EXPECT_EQ(paths, (QStringList{"/chat", "/chat/new-group", "/chat/search", "/chat/c/:id",
                                  "/chat/c/:id/details", "/chat/c/:id/thread/:rootId", "/files",
                                  "/files/space/:spaceId", "/files/space/:spaceId/trash",
                                  "/history", "/contacts", "/conferences", "/voicemail", "/queues",
                                  "/dialer", "/account", "/call", "/call/transfer", "/call/add"}));
}

// The router still needs a page for each location, but what the user sees is the shell's layout:
// the page exists and stays hidden. The call paths are not in this loop; the pushed add page has
// its own test below.
TEST_F(DesktopShellTest, EveryShellPathShowsTheShellOverAHiddenPage)
{
    makeApp();
    setCollaboration(true, true);
    open(QSize(1280, 800));
    for (const char *path :
         {"/chat", "/chat/new-group", "/chat/search", "/chat/c/a1", "/chat/c/a1/details",
          "/chat/c/a1/thread/r7", "/files", "/files/space/s1?folder=f9", "/files/space/s1/trash",
          "/history", "/contacts", "/conferences", "/voicemail", "/queues", "/dialer",
          "/account"}) {
        const QString location = QString::fromLatin1(path);
        go(location);
        EXPECT_EQ(router()->location(), location);
        ASSERT_NE(shell(), nullptr) << path;
        const QWidget *page = root->routerView()->visiblePage();
        ASSERT_NE(page, nullptr) << path;
        EXPECT_EQ(page->objectName(), QStringLiteral("shell-pane")) << path;
        EXPECT_FALSE(page->isVisible()) << path;
        EXPECT_TRUE(shell()->layoutView()->isVisible()) << path;
    }
}

// Signs out first, since the connect pages belong to the signed-out app. On the desktop the scan
// route is redirected to the first-run page.
TEST_F(DesktopShellTest, ScanOnTheDesktopLandsOnTheFirstRun)
{
    makeApp();
    open(QSize(1280, 800));
    app->signOut();
    go(QStringLiteral("/connect/scan"));
    EXPECT_EQ(router()->location(), QStringLiteral("/connect"));
}

TEST_F(DesktopShellTest, AddPushedOverAConversationShowsTheAddPane)
{
    makeApp();
    setCollaboration(true, true);
    open(QSize(1280, 800), "en", QStringLiteral("/chat/c/a1"));
    // The call has to be running before the add page is pushed over the conversation.
    setPhone(inCall());
    // Pushed rather than gone to, so "/chat/c/a1" stays underneath. The shell must follow
    // visibleLocation(), which reports the page on top.
    router()->push(QStringLiteral("/call/add"));
    settle();
    EXPECT_EQ(router()->visibleLocation(), QStringLiteral("/call/add"));
    ASSERT_NE(shell(), nullptr);
    // A window 1280 wide gets the wide layout, whose area holds the pane for the current location.
    auto *wide = qobject_cast<DesktopWideLayout *>(shell()->layoutView());
    ASSERT_NE(wide, nullptr);
    auto *pane = qobject_cast<DesktopTransferPane *>(wide->area());
    ASSERT_NE(pane, nullptr);
    // The add and transfer pages share one pane; the purpose tells them apart, and add means a
    // conference.
    EXPECT_EQ(pane->screen()->purpose(), ConsultationPurpose::conference);
    EXPECT_TRUE(pane->isVisible());
}
