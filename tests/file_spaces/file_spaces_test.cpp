/*
 * Runs the providers for spaces, folders, the trash and thumbnails in a signed-in app against the
 * fake PBX. A test fills the fake first, then calls start(), and from there reads everything
 * through one provider container. Answers are failed or held back on the fake, which lets a test
 * fix the moment at which a reply arrives. The files revision ties the parts together: a bump
 * makes the open folders and the list of spaces load again. The last test signs out and looks at
 * the files on disk.
 */
#include "features/auth/auth_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/chat/store/sqlite_collab_store.h"

#include "features/file_spaces/file_spaces_controller.h"
#include "features/file_spaces/files_revision.h"
#include "features/file_spaces/files_view.h"
#include "features/file_spaces/folder_controller.h"
#include "features/file_spaces/thumbnail_provider.h"
#include "features/files/attachment_space.h"
#include "features/files/file_gateway.h"
#include "features/files/file_places.h"
#include "platform/api/api_exception.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/account_fixture/usable_chat.h"
#include "support/fake_pbx/fake_pbx_files.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

QStringList titlesOf(const QList<FileSpace> &spaces)
{
    QStringList titles;
    for (const FileSpace &space : spaces)
        titles << space.title;
    return titles;
}

// A list that is not loaded and one that is empty both give no names, so tests that care about the
// difference look at the items themselves.
QStringList namesOf(const std::optional<QList<FileNode>> &items)
{
    QStringList names;
    for (const FileNode &node : items.value_or(QList<FileNode>()))
        names << node.name;
    return names;
}

class FileSpacesTest : public ::testing::Test
{
protected:
    // The flag goes straight to SignedInApp, so that a derived fixture can choose another value
    // before the app is built.
    explicit FileSpacesTest(bool countWipes = true)
        : app({attachmentSpaceFromFileSpaces()}, countWipes)
    {
        // The cache lives at its usual place for the whole test program, and a notice accepted
        // in an earlier test would be read back: every test starts without one.
        runSync(SqliteCollabStore().wipe());
        chat.chat.status->insert("filesEnabled", true);
    }

    // The spaces have to be in the fake before this call if the first load is to see them. A
    // failed assertion in here leaves only this helper, and the test body goes on.
    void start()
    {
        app.signIn();
        ASSERT_TRUE(chat.ready());
    }
    ProviderContainer &c() { return *app.container; }
    FileSpacesController *spaces() { return c().read(fileSpacesProvider); }
    FilesView view() { return c().read(filesViewProvider); }
    // Counts log entries equal to the whole line, so listings of nodes are not included.
    int spaceLoads() { return int(files.requestLog().count("GET /api/v1/mobile/files/spaces")); }
    // Keeps a folder's controller alive as a view does.
    FolderController *open(const FolderKey &key)
    {
        // The subscription is stored because the controller may be dropped once nothing watches
        // it. It then lasts as long as the fixture.
        subscriptions << c().watch(nullptr, folderControllerProvider(key),
                                   [](const FolderState &) {});
        return c().read(folderControllerProvider(key));
    }
    // A copy of the fake's record as it is now; later changes on the PBX do not show in it.
    FileNode nodeOf(const QString &id) { return FileNode::fromJson(*files.node(id)); }

    // The order of these fields matters: chat and files refer to app, so app is built first.
    // Subscriptions come last and are released first, while the container still exists.
    SignedInApp app;
    UsableChat chat{app};
    FakePbxFiles files{app.pbx};
    QList<ProviderSubscription> subscriptions;
};

// Personal comes first, then shared numbers, then groups. Within a kind the comparison is by code
// unit: "B" is a prefix of "Beta", and every capital sorts before "alpha", whatever order they
// were added in.
TEST_F(FileSpacesTest, SpacesAreSortedByKindThenTitleCodeUnits)
{
    files.addSpace("g", "group", "B");
    files.addSpace("p", "personal", "Mine");
    files.addSpace("s2", "shared_number", "200");
    files.addSpace("s1", "shared_number", "100");
    files.addSpace("g2", "group", "alpha");
    files.addSpace("g3", "group", "Beta");
    start();
    ASSERT_TRUE(waitUntil([&] { return view().kind == FilesViewKind::ready; }));
    EXPECT_EQ(titlesOf(view().spaces), (QStringList{"Mine", "100", "200", "B", "Beta", "alpha"}));
    EXPECT_EQ(view().first()->id, "p");
}

TEST_F(FileSpacesTest, FailuresShowOnlyWhileNoSpacesAreKnown)
{
    files.addSpace("p", "personal", "Mine");
    // A connection cut without an answer may be tried again by the client: every request is cut.
    files.failWith(FakePbxFiles::Route::spaces, HttpResponse::ofMode(HttpResponse::Mode::close));
    start();
    ASSERT_TRUE(waitUntil([&] { return view().kind == FilesViewKind::failed; }));
    // A connection cut without an answer counts as being offline.
    EXPECT_TRUE(view().offline);

    // A count of 0 ends the failure set above. The bump is then enough to make the spaces load
    // again.
    files.failWith(FakePbxFiles::Route::spaces, HttpResponse::ofMode(HttpResponse::Mode::close), 0);
    c().read(filesRevisionProvider)->bump();
    ASSERT_TRUE(waitUntil([&] { return view().kind == FilesViewKind::ready; }));

    files.failWith(FakePbxFiles::Route::spaces, HttpResponse::error(500, "SERVER_BROKEN", "no"), 1);
    const int before = spaceLoads();
    runSync(spaces()->load());
    EXPECT_EQ(spaceLoads(), before + 1);
    // The controller keeps the error, but the view stays ready because the spaces from the earlier
    // load are still known.
    EXPECT_TRUE(spaces()->state().error);
    EXPECT_EQ(view().kind, FilesViewKind::ready);

    files.failWith(FakePbxFiles::Route::spaces, HttpResponse::error(500, "SERVER_BROKEN", "no"), 0);
    files.spaces = {};
    runSync(spaces()->load());
    // An empty answer is a result of its own and replaces the known spaces, where a failure kept
    // them.
    EXPECT_EQ(view().kind, FilesViewKind::empty);
}

// The order of choice is the space asked for, then the personal one, then the first shared number
// by title. "Desk 1" therefore wins although it was added after "Desk 2".
TEST_F(FileSpacesTest, AttachmentSpaces)
{
    files.addSpace("g", "group", "Team");
    files.addSpace("s2", "shared_number", "Desk 2");
    files.addSpace("s1", "shared_number", "Desk 1");
    start();
    const AttachmentSpaceFinder find = c().read(attachmentSpaceProvider);
    // Nothing is loaded yet when the first question comes: it loads first.
    EXPECT_EQ(runSync(find(QStringLiteral("g")))->id, "g");
    // An unknown id is treated as if no space had been named.
    EXPECT_EQ(runSync(find(QStringLiteral("unknown")))->id, "s1");
    EXPECT_EQ(runSync(find(std::nullopt))->id, "s1");

    files.addSpace("p", "personal", "Mine");
    runSync(spaces()->load());
    EXPECT_EQ(runSync(find(std::nullopt))->title, "Mine");

    files.spaces = {};
    files.addSpace("g", "group", "Team");
    runSync(spaces()->load());
    // Only a group is left. A group is used when it is asked for by id, but not as a fallback, so
    // there is no space to attach to.
    EXPECT_EQ(runSync(spaces()->attachmentSpace(std::nullopt)), std::nullopt);
}

// Walks through the states in the order in which they hide one another: the notice first, then the
// missing actor, then loading, then ready.
TEST_F(FileSpacesTest, TheViewFollowsNoticeActorAndLoading)
{
    files.addSpace("p", "personal", "Mine");
    // The first list, whenever it is asked for, waits until the test answers it.
    files.failWith(FakePbxFiles::Route::spaces, HttpResponse::ofMode(HttpResponse::Mode::hold), 1);
    app.signIn();
    CollaborationController *collaboration = c().read(collaborationProvider);
    runSync(collaboration->refresh());
    EXPECT_EQ(view().kind, FilesViewKind::notice);

    // The notice still hides this, so the missing actor shows only after acceptNotice().
    chat.chat.status->remove("actor");
    runSync(collaboration->refresh());
    collaboration->acceptNotice();
    EXPECT_EQ(view().kind, FilesViewKind::noActor);

    // This is a new status object, so the switch for files has to be set again.
    chat.chat.status = chat.chat.chatOnStatus();
    chat.chat.status->insert("filesEnabled", true);
    ASSERT_TRUE(chat.ready());
    // Being loading is only certain while the request is held, so the test waits for that before
    // it looks at the view.
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 1; }));
    EXPECT_EQ(view().kind, FilesViewKind::loading);
    app.pbx.server().releaseHeld(HttpResponse::json(files.spaces));
    ASSERT_TRUE(waitUntil([&] { return view().kind == FilesViewKind::ready; }));
}

TEST_F(FileSpacesTest, ALateAnswerAfterARebuildIsDropped)
{
    files.addSpace("p", "personal", "Old");
    files.failWith(FakePbxFiles::Route::spaces, HttpResponse::ofMode(HttpResponse::Mode::hold), 1);
    start();
    // Reading the provider creates the controller, whose first request is the one held.
    spaces();
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 1; }));
    // Kept for the comparison below and not for calls, since the controller may be gone by then.
    FileSpacesController *before = spaces();
    // Files switched off and on again: the controller is made anew and loads again.
    chat.chat.status->insert("filesEnabled", false);
    runSync(c().read(collaborationProvider)->refresh());
    files.spaces = {};
    files.addSpace("p", "personal", "New");
    chat.chat.status->insert("filesEnabled", true);
    runSync(c().read(collaborationProvider)->refresh());
    ASSERT_NE(spaces(), before);
    // The hold covered one request, so the new controller's list is answered at once while the old
    // one is still waiting.
    ASSERT_TRUE(waitUntil([&] { return view().kind == FilesViewKind::ready; }));
    app.pbx.server().releaseHeld(HttpResponse::json(QJsonArray{
        QJsonObject{{"id", "p"}, {"title", "Old"}, {"usedBytes", 0}, {"quotaBytes", 0}}}));
    // Gives the old answer time to arrive; if it were taken, the title would change back to "Old".
    QTest::qWait(50);
    EXPECT_EQ(titlesOf(view().spaces), QStringList{"New"});
}

// Five files in pages of 2 arrive as 2, 2 and 1, after which there is no cursor. A reload starts
// again with the first page.
TEST_F(FileSpacesTest, FoldersPageAndReloadOnEveryBump)
{
    files.addSpace("p", "personal", "Mine");
    files.addFolder("d", "p", "Docs");
    for (int i = 0; i < 5; ++i)
        files.addFile(QStringLiteral("n%1").arg(i), "p", QStringLiteral("f%1").arg(i), "x", "d");
    files.pageSize = 2;
    start();
    // The space list exists while something reads it, as the Files area does.
    spaces();
    FolderController *folder = open(FolderKey{QStringLiteral("d"), "p", false});
    ASSERT_TRUE(waitUntil([&] { return folder->state().items.has_value(); }));
    EXPECT_EQ(namesOf(folder->state().items), (QStringList{"f0", "f1"}));
    EXPECT_EQ(folder->state().breadcrumbs, (QList<Breadcrumb>{{"d", "Docs"}}));

    files.failWith(FakePbxFiles::Route::nodes, HttpResponse::ofMode(HttpResponse::Mode::hold), 1);
    // The task is started but not awaited, so the test can look at the state in the middle of the
    // request. It is finished further down, once the answer has been released.
    auto more = folder->loadMore();
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 1; }));
    EXPECT_TRUE(folder->state().loadingMore);
    const qsizetype asked = files.requests().size();
    // Returns without a request because a page is already on its way.
    runSync(folder->loadMore());
    EXPECT_EQ(files.requests().size(), asked) << "no second page while one is on its way";
    app.pbx.server().releaseHeld(HttpResponse::error(503, "BUSY", "later"));
    runSync(std::move(more));
    EXPECT_FALSE(folder->state().loadingMore);
    EXPECT_FALSE(folder->state().error) << "a later page's failure is not kept";

    // The failed page left the cursor in place, so these two calls bring the remaining three
    // files.
    runSync(folder->loadMore());
    runSync(folder->loadMore());
    EXPECT_EQ(namesOf(folder->state().items), (QStringList{"f0", "f1", "f2", "f3", "f4"}));
    EXPECT_EQ(folder->state().nextCursor, std::nullopt);
    const qsizetype all = files.requests().size();
    runSync(folder->loadMore());
    EXPECT_EQ(files.requests().size(), all) << "no cursor, no request";

    const int spaceLoadsBefore = spaceLoads();
    files.addFile("n9", "p", "f9", "x", "d");
    c().read(filesRevisionProvider)->bump();
    // Two items and not six: the bump drops the further pages and shows the first one again.
    ASSERT_TRUE(waitUntil([&] { return folder->state().items->size() == 2; }));
    // The same bump reloads the spaces, and does so once.
    ASSERT_TRUE(waitUntil([&] { return spaceLoads() == spaceLoadsBefore + 1; }));

    files.failWith(FakePbxFiles::Route::nodes, HttpResponse::error(500, "BROKEN", "no"), 1);
    runSync(folder->load());
    EXPECT_TRUE(folder->state().error);
    EXPECT_EQ(folder->state().items->size(), 2) << "shown items stay beside the error";
}

// Trashing hides the row before the PBX answers, puts it back on a refusal, and raises the
// revision on success. The revision is how the other open list learns of the change.
TEST_F(FileSpacesTest, TrashIsOptimisticAndRestoredWhenRefused)
{
    files.addSpace("p", "personal", "Mine");
    files.addFile("n1", "p", "a.txt", "a");
    files.addFile("n2", "p", "b.txt", "b");
    start();
    // Both keys name the root of the same space. Only the last part differs, which makes them two
    // controllers with separate lists.
    FolderController *root = open(FolderKey{std::nullopt, "p", false});
    FolderController *trash = open(FolderKey{std::nullopt, "p", true});
    ASSERT_TRUE(waitUntil([&] { return root->state().items && trash->state().items; }));

    files.failWith(FakePbxFiles::Route::trash, HttpResponse::ofMode(HttpResponse::Mode::hold), 1);
    // The task runs up to its first wait within this call, which is why the next line can check
    // the list before any event is handled.
    auto refused = root->trash(nodeOf("n1"));
    EXPECT_EQ(namesOf(root->state().items), QStringList{"b.txt"}) << "hidden at once";
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 1; }));
    app.pbx.server().releaseHeld(HttpResponse::error(409, "COLLABORATION_CONFLICT", "changed"));
    try {
        runSync(std::move(refused));
        FAIL() << "the refusal reaches the caller";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.statusCode(), 409);
    }
    // The row returns to its old place in front of b.txt and is not added at the end.
    EXPECT_EQ(namesOf(root->state().items), (QStringList{"a.txt", "b.txt"}));

    const int revision = c().read(filesRevisionProvider)->state();
    runSync(root->trash(nodeOf("n1")));
    // One step for one change. The refused attempt came before the revision was read, so it has no
    // part in this.
    EXPECT_EQ(c().read(filesRevisionProvider)->state(), revision + 1);
    // Nothing tells the trash list directly; it reloads because of the revision.
    ASSERT_TRUE(waitUntil([&] { return namesOf(trash->state().items) == QStringList{"a.txt"}; }));

    runSync(trash->restore(nodeOf("n1")));
    ASSERT_TRUE(waitUntil([&] { return trash->state().items->isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return root->state().items->size() == 2; }));

    runSync(root->rename(nodeOf("n2"), "c.txt"));
    EXPECT_EQ(namesOf(root->state().items), (QStringList{"a.txt", "c.txt"}));
    // The name was taken by the rename just above, so the PBX refuses and the caller gets the
    // exception.
    EXPECT_THROW(runSync(root->rename(nodeOf("n1"), "c.txt")), ApiException);
    runSync(root->createFolder("New"));
    EXPECT_TRUE(namesOf(root->state().items).contains("New"));
}

// The time runs from the moment the last watcher goes. At 299 seconds the bytes are still there; 2
// more make 301, past the 300, and the next read fetches again.
TEST_F(FileSpacesTest, AThumbnailIsFetchedOnceInFiveMinutes)
{
    files.addSpace("p", "personal", "Mine");
    files.addFile("n1", "p", "a.jpg", "a");
    files.thumbnails.insert("n1", "jpeg-bytes");
    start();
    const auto fetches = [&] {
        return files.requestLog().count("GET /api/v1/mobile/files/nodes/n1/thumbnail");
    };
    {
        ProviderSubscription watching =
            c().watch(nullptr, thumbnailProvider("n1"), [](const AsyncValue<ThumbnailBytes> &) {});
        ASSERT_TRUE(waitUntil([&] { return !c().read(thumbnailProvider("n1"))->state().loading; }));
        EXPECT_EQ(c().read(thumbnailProvider("n1"))->state().value, ThumbnailBytes("jpeg-bytes"));
        // From here on nothing watches the thumbnail, so it lives only by its time limit.
        watching.close();
    }
    // The close is worked off in the event loop first, so that the clock is moved only after the
    // limit has begun to run.
    QTest::qWait(20);
    app.clock->advance(299s);
    EXPECT_TRUE(c().exists(thumbnailProvider("n1")));
    // A read without watching uses what is kept and does not extend its life, as the next step
    // shows.
    EXPECT_EQ(c().read(thumbnailProvider("n1"))->state().value, ThumbnailBytes("jpeg-bytes"));
    EXPECT_EQ(fetches(), 1);

    app.clock->advance(2s);
    ASSERT_TRUE(waitUntil([&] { return !c().exists(thumbnailProvider("n1")); }));
    c().read(thumbnailProvider("n1"));
    ASSERT_TRUE(waitUntil([&] { return fetches() == 2; }));
}

// The same set-up with the other value of countWipes, for the test that checks the real files
// after signing out.
class SignOutWipe : public FileSpacesTest
{
protected:
    SignOutWipe()
        : FileSpacesTest(false)
    {}
};

// Creates one thing in each place the app stores files: a finished download, the uploads folder
// and the cache file. Each is seen or made before signing out, so that its absence afterwards
// means something.
TEST_F(SignOutWipe, TakesTheCacheFileThenBothFolders)
{
    start();
    const std::shared_ptr<FileGateway> gateway = c().read(fileGatewayProvider);
    const QString download = runSync(gateway->downloadTarget("n1", 1, "a.txt"));
    // The gateway asks this function for one block after another until it gets none. The first
    // call finds the flag false and returns "x"; exchange has set it by then, so the second call
    // ends the file. The flag sits behind a shared pointer so that copies of the function would
    // share it.
    runSync(gateway->write(
        download,
        [done = std::make_shared<bool>(false)]() -> QCoro::Task<std::optional<QByteArray>> {
            if (std::exchange(*done, true))
                co_return std::nullopt;
            co_return QByteArray("x");
        },
        false, [](qint64) {}));
    ASSERT_TRUE(QFileInfo::exists(download));
    // Nothing is uploaded in this test, so the folder is made by hand.
    QDir().mkpath(uploadsFolder());
    const std::shared_ptr<CollabStore> store = c().read(collabStoreProvider);
    // Saving a transfer makes the store write its file.
    runSync(store->saveTransfer("t1", OrderedJsonObject().insert("id", "t1")));
    ASSERT_TRUE(QFileInfo::exists(defaultCollabStorePath()));

    // The checks follow without a wait, so all three have to be gone by the time signOut()
    // returns.
    app.signOut();
    EXPECT_FALSE(QFileInfo::exists(defaultCollabStorePath()));
    EXPECT_FALSE(QFileInfo::exists(uploadsFolder()));
    EXPECT_FALSE(QFileInfo::exists(downloadsFolder()));
}

} // namespace
