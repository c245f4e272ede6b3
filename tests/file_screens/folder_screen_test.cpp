// A folder of a space against the fake PBX: the trail and where each step leads, the header while
// a folder loads, a space only browsed, uploads in the picked order, opening, trash with Undo and
// its refusal, sending into a conversation, and a failed reload keeping the rows.
#include "app/screens/files/conversation_pick.h"
#include "app/screens/files/folder_listing.h"
#include "app/screens/files/folder_screen.h"
#include "app/screens/files/folder_trail.h"
#include "app/screens/files/node_row.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_lazy_list.h"
#include "design/pbx_text.h"
#include "features/chat/chat_controller.h"
#include "l10n/device_copy.h"
#include "runtime/navigation/routes.h"

#include "files_app.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Holds one personal space with Alpha, Beta inside it and Gamma inside Beta, plus a file of 10
// bytes at the top level. The tests change this tree on the fake PBX and watch the screen, the
// controllers and the route requests.
class FolderScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tree is put in place before the sign-in, so whatever the app reads on starting
        // already matches it.
        files.files.spaces = {};
        files.files.addSpace("s1", "personal", "Mine");
        files.files.addFolder("a", "s1", "Alpha");
        files.files.addFolder("b", "s1", "Beta", "a");
        files.files.addFolder("c", "s1", "Gamma", "b");
        files.files.addFile("f1", "s1", "report.pdf", "0123456789");
        ASSERT_TRUE(files.start());
        ASSERT_TRUE(files.spacesLoaded(1));
    }
    // `depth` tells the screen how many folder pages lie below it that it may pop. The window owns
    // the returned screen, so a test deletes it only when it wants it gone earlier.
    FolderScreen *show(std::optional<QString> folder, int depth = 0, QString space = "s1")
    {
        auto *screen = new FolderScreen(files.c(), space, folder, depth, &files.window);
        screen->resize(700, 800);
        files.window.show();
        screen->show();
        return screen;
    }
    // Asks the controller under the screen's own key, so it waits for exactly the listing this
    // screen shows.
    bool loaded(FolderScreen *screen)
    {
        return waitUntil([&] {
            return files.c()
                .read(folderControllerProvider(screen->key()))
                ->state()
                .items.has_value();
        });
    }
    // Reads the node as the fake PBX holds it now. The id must exist there, because the result is
    // dereferenced unchecked.
    FileNode node(const QString &id) { return FileNode::fromJson(*files.files.node(id)); }
    RouteRequests *requests() { return files.c().read(routeRequestsProvider).get(); }

    FilesApp files;
};

} // namespace

TEST_F(FolderScreenTest, EachStepOfTheTrailPopsWhatIsBelowOrOpensItsPlace)
{
    struct Case
    {
        QString folder;
        int depth;
        // Per step, top level first: how many pages it pops, or the place it goes to.
        QList<std::variant<int, QString>> outcomes;
    };
    // A step pops when its distance from the open folder is no more than the depth. For Gamma at
    // depth 1 the three steps are 3, 2 and 1 levels up, so only the last one pops.
    const QList<Case> cases{
        // A deep link into Gamma: every step goes to its place.
        {"c", 0, {Routes::folder("s1"), Routes::folder("s1", "a"), Routes::folder("s1", "b")}},
        // Beta after two taps from the top: the steps pop.
        {"b", 2, {2, 1}},
        // Gamma after a deep link into Beta and one tap: only Beta's step pops.
        {"c", 1, {Routes::folder("s1"), Routes::folder("s1", "a"), 1}},
    };
    QSignalSpy went(requests(), &RouteRequests::goRequested);
    QSignalSpy popped(requests(), &RouteRequests::popRequested);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString() + " at depth " + std::to_string(c.depth));
        FolderScreen *screen = show(c.folder, c.depth);
        // The trail is null until the folder's breadcrumbs have loaded, and the steps below are
        // built from them.
        ASSERT_TRUE(waitUntil([&] { return screen->trail() != nullptr; }));
        const QList<TrailStep> steps = trailSteps(
            "My files",
            files.c().read(folderControllerProvider(screen->key()))->state().breadcrumbs);
        // Has to be fatal, since the loop indexes `outcomes` by the position of the step.
        ASSERT_EQ(steps.size(), c.outcomes.size());
        EXPECT_EQ(steps.first().label, "My files");
        for (qsizetype i = 0; i < steps.size(); ++i) {
            went.clear();
            popped.clear();
            screen->openStep(steps[i]);
            if (const int *pops = std::get_if<int>(&c.outcomes[i])) {
                // One signal stands for one page, so popping two pages must emit it twice.
                EXPECT_EQ(popped.size(), *pops);
                EXPECT_TRUE(went.isEmpty());
            } else {
                ASSERT_EQ(went.size(), 1);
                EXPECT_EQ(went.first().first().toString(), std::get<QString>(c.outcomes[i]));
                EXPECT_TRUE(popped.isEmpty());
            }
        }
        delete screen;
    }
}

TEST_F(FolderScreenTest, TheHeaderShowsTheSpaceWhileAFolderLoads)
{
    // With the node listing left unanswered, the folder is still loading when the header is read.
    // The title and usage must therefore come from the space, which SetUp has loaded.
    files.files.failWith(FakePbxFiles::Route::nodes,
                         HttpResponse::ofMode(HttpResponse::Mode::silent));
    FolderScreen *screen = show("b");
    EXPECT_EQ(screen->title(), "My files");
    EXPECT_EQ(screen->trail(), nullptr);
    auto *usage = screen->findChild<PbxText *>("folder-usage");
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(usage->text(), "0 B of 1 MB");
    // "Trash" is offered at the top level only.
    EXPECT_EQ(screen->findChild<PbxButton *>("folder-trash"), nullptr);
    delete screen;
    FolderScreen *top = show(std::nullopt);
    EXPECT_NE(top->findChild<PbxButton *>("folder-trash"), nullptr);
}

TEST_F(FolderScreenTest, ASpaceWaitingForAHandoverIsOnlyBrowsed)
{
    files.files.spaces = {};
    QJsonObject waiting = files.files.addSpace("s1", "personal", "Mine");
    waiting.insert("state", "awaiting_handover");
    // The space was changed as a copy, so the list is replaced to hand the new state to the fake
    // PBX.
    files.files.spaces = {waiting};
    ASSERT_TRUE(files.spacesLoaded(1));
    // The count of 1 was already true after SetUp and cannot show that the new list has arrived,
    // so the state itself is awaited.
    ASSERT_TRUE(waitUntil([&] {
        return files.c().read(fileSpacesProvider)->state().byId("s1")->state ==
               SpaceState::awaitingHandover;
    }));
    FolderScreen *screen = show(std::nullopt);
    EXPECT_FALSE(screen->writable());
    EXPECT_EQ(screen->findChild<PbxButton *>("folder-add"), nullptr);
    EXPECT_NE(screen->findChild<QWidget *>("read-only-banner"), nullptr);
}

TEST_F(FolderScreenTest, PickedFilesQueueInTheirOrderIntoThisFolder)
{
    FolderScreen *screen = show("a");
    // The order 3, 1, 2 is deliberately unsorted, so sorting by name on the way to the queue would
    // show. The paths need no real files, as the queue is scripted.
    const QList<PickedFile> picked{{"/tmp/3.txt", "3.txt", 1, "text/plain"},
                                   {"/tmp/1.txt", "1.txt", 1, "text/plain"},
                                   {"/tmp/2.txt", "2.txt", 1, "text/plain"}};
    runSync(FolderScreen::upload(screen, picked));
    EXPECT_EQ(files.queue()->uploaded, (QStringList{"3.txt", "1.txt", "2.txt"}));

    // A space not known (yet): no title, writable, and uploads do nothing.
    FolderScreen *unknown = show(std::nullopt, 0, "nowhere");
    EXPECT_EQ(unknown->title(), QString());
    EXPECT_TRUE(unknown->writable());
    runSync(FolderScreen::upload(unknown, picked));
    // Still the three names from the first upload: the unknown space added none.
    EXPECT_EQ(files.queue()->uploaded.size(), 3);
}

TEST_F(FolderScreenTest, OpeningAFolderPushesItOneDeeperAndAFileDownloadsIt)
{
    FolderScreen *screen = show(std::nullopt, 0);
    ASSERT_TRUE(loaded(screen));
    QSignalSpy pushed(requests(), &RouteRequests::pushRequested);
    FolderScreen::open(screen, node("a"));
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_EQ(pushed.first().first().toString(), Routes::folder("s1", "a"));
    // The pushed page gets the depth of this one plus one, here 0 + 1. It travels as a std::any,
    // and the cast throws if it holds another type than int.
    EXPECT_EQ(std::any_cast<int>(pushed.first().at(1).value<std::any>()), 1);
    FolderScreen::open(screen, node("f1"));
    EXPECT_EQ(files.queue()->downloaded, QStringList{"f1"});
}

TEST_F(FolderScreenTest, TrashWithUndoAndTheRefusalOfAnOlderFolder)
{
    FolderScreen *screen = show(std::nullopt);
    ASSERT_TRUE(loaded(screen));
    runSync(FolderScreen::trash(screen, node("f1")));
    EXPECT_EQ(files.snack(), "Moved to trash: report.pdf");
    PbxSnack *snack = PbxOverlayLayer::of(&files.window)->snack();
    ASSERT_NE(snack->actionButton(), nullptr);
    snack->actionButton()->click();
    // Undo runs on after the click, so the test waits twice: for the single restore request, then
    // for the node to lose its trash mark on the PBX.
    ASSERT_TRUE(waitUntil([&] { return files.files.requestLog().filter("restore").size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !files.files.node("f1")->contains("trashedAt"); }));

    // A folder holding files from before this device was paired cannot go: its own sentence,
    // and the row comes back.
    files.files.failWith(FakePbxFiles::Route::trash,
                         HttpResponse::error(403, "COLLABORATION_FORBIDDEN", "older content"), 1);
    runSync(FolderScreen::trash(screen, node("a")));
    EXPECT_EQ(files.snack(),
              AppLocalizations::of(&files.window).onDevice().filesFolderHoldsOlder());
    // Read without waiting: the row has to be back by the time the trash task ends.
    const auto items = files.c().read(folderControllerProvider(screen->key()))->state().items;
    ASSERT_TRUE(items);
    EXPECT_TRUE(
        std::any_of(items->cbegin(), items->cend(), [](const FileNode &n) { return n.id == "a"; }));
}

TEST_F(FolderScreenTest, SendingAFileQueuesItsNodeAndOffersTheConversation)
{
    const QString anna = files.chat.chat.addPerson("Anna Nowak", "102");
    const QString talk = files.chat.chat.addConversation("direct", {anna});
    // The chat must know the conversation before the chooser opens, because the test picks from
    // the rows offered there.
    runSync(files.c().read(chatControllerProvider)->refreshConversations());
    ASSERT_TRUE(waitUntil(
        [&] { return files.c().read(chatControllerProvider)->state().byId(talk).has_value(); }));
    FolderScreen *screen = show(std::nullopt);
    ASSERT_TRUE(loaded(screen));
    // Started but not yet run to its end: the task waits for a choice that is made only further
    // down, so runSync here would block before the click.
    auto sending = FolderScreen::sendInChat(screen, node("f1"));
    ConversationPick *pick = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        pick = files.window.findChild<ConversationPick *>();
        // The list builds its rows lazily, so the chooser and its list can exist before the first
        // row does.
        return pick && pick->list() && pick->list()->itemWidget(0);
    }));
    qobject_cast<QAbstractButton *>(pick->list()->itemWidget(0))->click();
    runSync(std::move(sending));
    // The message holds the node itself: queued in the outbox, or already stored by the PBX.
    const auto sentNode = [&]() -> std::optional<QString> {
        // The message can leave the outbox for the PBX between two polls, so each poll looks in
        // both places. An attachment with a transfer id is passed over, since it would be an
        // upload and not the existing node.
        for (const OutboxEntry &e : files.c().read(chatControllerProvider)->state().outbox) {
            if (e.conversationId == talk && e.attachments.size() == 1 &&
                !e.attachments.first().transferId)
                return e.attachments.first().nodeId;
        }
        for (const QJsonObject &m : files.chat.chat.messagesOf(talk)) {
            const QJsonArray attached = m.value("attachments").toArray();
            if (attached.size() == 1)
                return attached.first().toObject().value("id").toString();
        }
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return sentNode().has_value(); }));
    EXPECT_EQ(sentNode(), "f1");
    EXPECT_EQ(files.snack(), "Sent to: Anna Nowak");
    // Set up only after the sending has ended, so it records nothing but the jump made by the
    // snack's action.
    QSignalSpy went(requests(), &RouteRequests::goRequested);
    PbxOverlayLayer::of(&files.window)->snack()->actionButton()->click();
    ASSERT_EQ(went.size(), 1);
    EXPECT_EQ(went.first().first().toString(), Routes::conversation(talk));
}

TEST_F(FolderScreenTest, AFailedReloadKeepsTheRowsUnderTheNotice)
{
    FolderScreen *screen = show(std::nullopt);
    ASSERT_TRUE(loaded(screen));
    // Shows that the rows were there before the failure; otherwise the last check would not prove
    // that they were kept.
    ASSERT_NE(screen->listing()->list(), nullptr);
    files.files.failWith(FakePbxFiles::Route::nodes, HttpResponse::error(500, "BROKEN", "no"), 1);
    // Reloads the very listing the screen shows, by its key, so the error meets a state that
    // already has items.
    runSync(files.c().read(folderControllerProvider(screen->key()))->load());
    ASSERT_TRUE(waitUntil([&] { return screen->notice()->isVisible(); }));
    EXPECT_EQ(screen->notice()->text(), "Could not read the files.");
    EXPECT_NE(screen->listing()->list(), nullptr);
}
