// The pickers over the user's spaces against the fake PBX: "My files" opening by itself, ticks
// across folders, the total, move mode's folders, the search starting afresh in a folder, a
// further page retried after a failure and dropped after leaving the folder, and the
// conversations.
#include "app/screens/files/conversation_pick.h"
#include "app/screens/files/node_browser.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_lazy_list.h"
#include "features/chat/chat_controller.h"

#include "files_app.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Keeps the order of the nodes, so comparing the result with a list checks the order as well as
// the names.
QStringList namesOf(const QList<FileNode> &nodes)
{
    QStringList names;
    for (const FileNode &node : nodes)
        names << node.name;
    return names;
}

// FilesApp holds the app, its window and the fake PBX, and is made anew for each test. The pickers
// report into the last three fields, so a test can click a button and then look there.
class NodeBrowserTest : public ::testing::Test
{
protected:
    // Everything is put into the fake before start(), so the first listing already holds it. The
    // root of s1 has three rows: Docs, the 10-byte report and the 5-byte beta.txt. The empty
    // notes.txt lies inside Docs.
    void SetUp() override
    {
        files.files.spaces = {};
        files.files.addSpace("s1", "personal", "Mine");
        files.files.addFolder("docs", "s1", "Docs");
        files.files.addFile("a", "s1", "alpha report.pdf", "0123456789");
        files.files.addFile("b", "s1", "beta.txt", "01234");
        files.files.addFile("c", "s1", "notes.txt", "", "docs");
        ASSERT_TRUE(files.start());
    }
    // The window becomes the parent and owns the browser, so a test deletes one itself only when
    // it has to be gone earlier. The callback captures this, which is why the browser must not
    // outlive the fixture.
    NodeBrowser *browser(bool pick, std::optional<QString> excluded = std::nullopt)
    {
        auto *made = new NodeBrowser(
            files.c(), AppLocalizations::of(&files.window),
            {.title = pick ? "Attach from my files" : "Move: x",
             .pickMode = pick,
             .excludedId = excluded,
             .conversationName = std::nullopt},
            [this](std::optional<std::pair<QString, std::optional<QString>>> folder,
                   QList<FileNode> picked) {
                ++finished;
                target = folder;
                chosen = picked;
            },
            &files.window);
        made->resize(480, 560);
        files.window.show();
        made->show();
        return made;
    }
    // Listings arrive from the event loop, so rows are waited for and not read straight after a
    // tap.
    bool rowsShown(NodeBrowser *b, qsizetype count)
    {
        return waitUntil([&] { return b->shownNodes().size() == count; });
    }
    // Builds the node from the fake's record at the time of the call. The id must exist there, as
    // the lookup is dereferenced unchecked.
    FileNode node(const QString &id) { return FileNode::fromJson(*files.files.node(id)); }

    FilesApp files;
    int finished = 0;
    // Empty until the picker reports a folder. The pair is the space id and the folder id inside
    // that space.
    std::optional<std::pair<QString, std::optional<QString>>> target;
    QList<FileNode> chosen;
};

} // namespace

TEST_F(NodeBrowserTest, PickModeOpensMyFilesByItselfOnce)
{
    ASSERT_TRUE(files.spacesLoaded(1));
    NodeBrowser *one = browser(true);
    ASSERT_TRUE(waitUntil([&] { return one->openSpace().has_value(); }));
    EXPECT_EQ(one->headerText(), "Attach from my files");
    // One space: nothing to go back to.
    EXPECT_FALSE(one->showsBack());
    delete one;

    files.files.addSpace("g1", "group", "Sales");
    ASSERT_TRUE(files.spacesLoaded(2));
    NodeBrowser *two = browser(true);
    ASSERT_TRUE(waitUntil([&] { return two->openSpace().has_value(); }));
    EXPECT_TRUE(two->showsBack());
    two->up();
    // An empty openSpace() means the list of spaces is showing.
    EXPECT_FALSE(two->openSpace());
    // Going back to the spaces does not open "My files" again, not even when they change.
    ASSERT_TRUE(files.spacesLoaded(2));
    // Nothing signals that an opening did not happen, so the test gives a wrong one 50 ms to show
    // itself.
    QTest::qWait(50);
    EXPECT_FALSE(two->openSpace());
}

// Ticks beta.txt (5 bytes), notes.txt (0) and the report (10) in two folders, which makes three
// files and 15 B. The ticks must survive going into Docs and back.
TEST_F(NodeBrowserTest, TicksAcrossFoldersCountSumAndKeepTheirOrder)
{
    ASSERT_TRUE(files.spacesLoaded(1));
    NodeBrowser *b = browser(true);
    ASSERT_TRUE(rowsShown(b, 3));
    EXPECT_FALSE(b->mainButton()->isEnabled());
    EXPECT_EQ(b->mainButton()->text(), "Choose files");
    // The same call does two things: a file is ticked, a folder is opened.
    b->tap(node("b"));
    b->tap(node("docs"));
    ASSERT_TRUE(waitUntil(
        [&] { return b->shownNodes().size() == 1 && b->shownNodes().first().id == "c"; }));
    b->tap(node("c"));
    b->up();
    ASSERT_TRUE(rowsShown(b, 3));
    b->tap(node("a"));
    EXPECT_EQ(b->mainButton()->text(), "Add 3 files");
    // The empty file adds nothing to the total.
    EXPECT_EQ(b->totalLine(),
              "15 B in total. The conversation gets a copy, your files stay as they are.");
    // Unticking and ticking again moves beta.txt to the end: b, c, a becomes c, a and then c, a,
    // b. The names checked at the end have exactly this order.
    b->tap(node("b"));
    EXPECT_EQ(b->mainButton()->text(), "Add 2 files");
    b->tap(node("b"));
    // Polish has several plural forms: 3 and 22 take "pliki", 5 takes "plików". The 22 shows that
    // the last digits decide and not the size of the number.
    const AppLocalizations &pl = lookupAppLocalizations(u"pl");
    EXPECT_EQ(pl.filesAddCount(3), "Dodaj 3 pliki");
    EXPECT_EQ(pl.filesAddCount(5), "Dodaj 5 plików");
    EXPECT_EQ(pl.filesAddCount(22), "Dodaj 22 pliki");
    b->mainButton()->click();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(namesOf(chosen), (QStringList{"notes.txt", "alpha report.pdf", "beta.txt"}));
}

TEST_F(NodeBrowserTest, TheSearchFiltersLoadedRowsAndStartsAfreshInAFolder)
{
    ASSERT_TRUE(files.spacesLoaded(1));
    NodeBrowser *b = browser(true);
    ASSERT_TRUE(rowsShown(b, 3));
    // Taken after the first listing is shown, so that any request the filter caused would raise
    // the count.
    const int listings = int(files.files.requestLog().filter("/nodes").size());
    // The query is trimmed and lowered before matching, so "  REPORT " finds "alpha report.pdf".
    b->setQuery("  REPORT ");
    EXPECT_EQ(b->query(), "report");
    EXPECT_EQ(namesOf(b->shownNodes()), QStringList{"alpha report.pdf"});
    // The filter sends nothing to the PBX.
    EXPECT_EQ(files.files.requestLog().filter("/nodes").size(), listings);
    b->setQuery("zzz");
    EXPECT_TRUE(b->shownNodes().isEmpty());
    // The filter hides Docs at this moment, but tap() takes a node and not a row, so the folder
    // still opens.
    b->tap(node("docs"));
    EXPECT_EQ(b->query(), QString());
}

TEST_F(NodeBrowserTest, MoveModeListsFoldersButTheMovedOne)
{
    // The root now has two folders and two files. Leaving out the files and the moved folder
    // leaves one row, Docs.
    files.files.addFolder("moved", "s1", "Moved");
    ASSERT_TRUE(files.spacesLoaded(1));
    NodeBrowser *b = browser(false, "moved");
    // Move mode starts on the spaces and cannot move anywhere yet.
    EXPECT_FALSE(b->openSpace());
    EXPECT_FALSE(b->mainButton()->isEnabled());
    // The looked-up space is dereferenced at once, so the wait for the loaded spaces has to come
    // first.
    b->openSpaceRow(*files.c().read(fileSpacesProvider)->state().byId("s1"));
    ASSERT_TRUE(rowsShown(b, 1));
    EXPECT_EQ(namesOf(b->shownNodes()), QStringList{"Docs"});
    EXPECT_TRUE(b->mainButton()->isEnabled());
    b->tap(node("docs"));
    // Docs does hold notes.txt, yet the notice appears, because move mode counts folders only. The
    // folder is still a valid target.
    ASSERT_TRUE(waitUntil([&] {
        auto *empty = b->findChild<Notice *>("browser-empty");
        return empty && empty->text() == "No folders here. You can move it here.";
    }));
    b->mainButton()->click();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->first, "s1");
    EXPECT_EQ(target->second, "docs");
}

TEST_F(NodeBrowserTest, AFailedFurtherPageIsAskedAgainAndALateOneIsDropped)
{
    // With these six the root has nine nodes. A page size of 4 splits them into 4, 4 and 1, so a
    // third page is left to ask for at the end.
    for (int i = 0; i < 6; ++i)
        files.files.addFile("x" + QString::number(i), "s1", "extra " + QString::number(i), "x");
    files.files.pageSize = 4;
    ASSERT_TRUE(files.spacesLoaded(1));
    NodeBrowser *b = browser(true);
    ASSERT_TRUE(rowsShown(b, 4));
    ASSERT_TRUE(b->cursor());
    // The last argument limits the failure to one request, so the second loadMore() gets a real
    // page.
    files.files.failWith(FakePbxFiles::Route::nodes, HttpResponse::error(500, "BROKEN", "no"), 1);
    b->loadMore();
    EXPECT_TRUE(b->loadingMore());
    ASSERT_TRUE(waitUntil([&] { return !b->loadingMore(); }));
    EXPECT_EQ(b->moreError(), "That did not work. Try again in a moment.");
    // The cursor outlives the failure; without it there would be no way to ask for the same page
    // again.
    EXPECT_TRUE(b->cursor());
    EXPECT_EQ(b->shownNodes().size(), 4);
    b->loadMore();
    ASSERT_TRUE(rowsShown(b, 8));

    // A page still on its way when the user goes into a folder belongs to the folder left.
    b->loadMore();
    // No events run between the two calls, so the page's answer cannot be handled before the
    // folder is left.
    b->tap(node("docs"));
    ASSERT_TRUE(waitUntil([&] { return b->shownNodes().size() == 1; }));
    // Leaves time for the late page, whose row would otherwise turn up beside notes.txt.
    QTest::qWait(100);
    EXPECT_EQ(namesOf(b->shownNodes()), QStringList{"notes.txt"});
}

TEST_F(NodeBrowserTest, TheConversationPickFollowsTheChat)
{
    // Declared before the pick, whose callback refers to it, so it is destroyed after the pick.
    QList<Conversation> picked;
    ConversationPick pick(
        files.c(), AppLocalizations::of(&files.window), [&](const Conversation &c) { picked << c; },
        &files.window);
    pick.resize(480, 560);
    files.window.show();
    pick.show();
    // The notice is looked up only after the chat has loaded, since "none" is an answer about a
    // loaded list.
    ASSERT_TRUE(waitUntil([&] { return files.c().read(chatControllerProvider)->state().loaded; }));
    auto *none = pick.findChild<Notice *>("no-conversations");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), "No conversations yet");
    const QString anna = files.chat.chat.addPerson("Anna Nowak", "102");
    const QString team = files.chat.chat.addConversation("group", {anna}, "Team");
    // Only the chat controller is refreshed. The open pick has to notice the change by itself.
    runSync(files.c().read(chatControllerProvider)->refreshConversations());
    // The list is absent while there are no conversations, and its first row may not be built yet,
    // so both are checked before the click.
    ASSERT_TRUE(waitUntil([&] { return pick.list() && pick.list()->itemWidget(0); }));
    qobject_cast<QAbstractButton *>(pick.list()->itemWidget(0))->click();
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.first().id, team);
}
