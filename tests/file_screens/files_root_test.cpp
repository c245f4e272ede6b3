// The Files tab: what each state of the files shows, the spaces under "Yours" and "Shared" with
// their usage, and the trash row's count, against the fake PBX over pinned loopback TLS.
#include "app/screens/chat/collaboration_link_unavailable_view.h"
#include "app/screens/files/files_root_screen.h"
#include "app/screens/files/space_rows.h"
#include "app/screens/files/space_usage.h"
#include "design/empty_state_view.h"
#include "design/failure_view.h"
#include "design/notice.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_group_header.h"
#include "design/pbx_meter.h"
#include "design/pbx_text.h"
#include "design/skeleton_rows.h"
#include "runtime/navigation/routes.h"

#include "files_app.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Searches at any depth and includes hidden labels. Text that a widget paints itself is not found
// this way, which is why the space rows are checked by their accessible name.
QStringList textsOf(const QWidget *view)
{
    QStringList out;
    for (const PbxText *text : view->findChildren<PbxText *>())
        out << text->text();
    return out;
}

// Yields the headers' texts in the order findChildren meets them, so comparing the whole list also
// proves that no other group is there.
QStringList headingsOf(const QWidget *view)
{
    QStringList out;
    for (const PbxGroupHeader *header : view->findChildren<PbxGroupHeader *>())
        out << textsOf(header);
    return out;
}

// The id doubles as the title, and fields not set here keep the defaults of FileSpace.
FileSpace space(const QString &id, SpaceKind kind, qint64 used, qint64 quota)
{
    FileSpace s;
    s.id = id;
    s.kind = kind;
    s.title = id;
    s.usedBytes = used;
    s.quotaBytes = quota;
    return s;
}

} // namespace

// Each state of the files over a container that holds it: only the notice's own page, the
// person, the link or the column with its body.
TEST(FilesRootKinds, EachStateShowsItsBody)
{
    const auto viewOf = [](FilesViewKind kind) {
        FilesView view;
        view.kind = kind;
        return view;
    };
    // Same kind as the plain failure; only the offline flag differs, and it alone has to change
    // the sentence.
    FilesView failedOffline = viewOf(FilesViewKind::failed);
    failedOffline.offline = true;
    FilesView ready = viewOf(FilesViewKind::ready);
    // The title of this space is "s1", yet its row is expected to start with "My files": a
    // personal space is not announced by its own title.
    ready.spaces = {space("s1", SpaceKind::personal, 0, 10)};
    FilesView unavailable = viewOf(FilesViewKind::linkUnavailable);
    unavailable.link = LinkUnavailable{};
    struct Case
    {
        FilesView view;
        // A key for the expected body, compared with the widgets found below. An empty `text`
        // means that no sentence is checked for the case.
        const char *shows;
        QString text;
    };
    const QList<Case> cases{
        {viewOf(FilesViewKind::noActor), "empty", "No person is assigned to this number"},
        {unavailable, "link", {}},
        {viewOf(FilesViewKind::linkPending), "skeleton", {}},
        {viewOf(FilesViewKind::loading), "skeleton", {}},
        {viewOf(FilesViewKind::failed), "failure", "Could not read the files."},
        {failedOffline, "failure", "No connection to the PBX. Files will appear when it returns."},
        {viewOf(FilesViewKind::empty), "empty", "No space for files yet"},
        {ready, "list", "My files"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shows);
        // The view is fixed here, so a state needs neither a sign-in nor a PBX that can be brought
        // into it.
        ProviderContainer container{{filesViewProvider.overrideWithValue(c.view),
                                     transferControllerProvider.overrideWith(
                                         [](Ref &) -> std::unique_ptr<TransferController> {
                                             return std::make_unique<ScriptedTransfers>();
                                         })}};
        FilesPage page;
        setPbxTheme(&page, PbxTheme::light());
        setLocalizationScope(&page, lookupAppLocalizations(u"en"));
        // The page owns the screen. It is declared after the container and so destroyed before it,
        // which means the screen never outlives the container it was given.
        auto *root = new FilesRootScreen(container, &page);
        const QString shows = c.shows;
        // Each line compares presence with expectation, so a case also proves the other bodies
        // absent. For "empty" all four widgets must be missing and the sentence further down
        // decides.
        EXPECT_EQ(root->findChild<SkeletonRows *>() != nullptr, shows == "skeleton");
        EXPECT_EQ(root->findChild<FailureView *>() != nullptr, shows == "failure");
        EXPECT_EQ(root->findChild<CollaborationLinkUnavailableView *>() != nullptr,
                  shows == "link");
        EXPECT_EQ(root->findChild<SpaceRow *>() != nullptr, shows == "list");
        if (shows == "failure") {
            EXPECT_EQ(root->findChild<FailureView *>()->notice()->text(), c.text);
        } else if (shows == "list") {
            // The row draws its title itself and speaks it first.
            EXPECT_TRUE(root->findChild<SpaceRow *>()->accessibleName().startsWith(c.text));
        } else if (!c.text.isEmpty()) {
            EXPECT_TRUE(textsOf(root).contains(c.text)) << textsOf(root).join('|').toStdString();
        }
    }
}

TEST(SpaceUsageShare, WarnsFromNinetyPercent)
{
    struct Case
    {
        qint64 used;
        qint64 quota;
        double fraction;
        bool warns;
    };
    // The edges of the share: a quota of 0 gives 0 even with 500 bytes used, 2000 of 1000 is
    // capped at 1, and the warning starts at exactly 0.9, so 899 of 1000 does not warn yet.
    const QList<Case> cases{
        {0, 0, 0, false},          {500, 0, 0, false},    {900, 1000, 0.9, true},
        {899, 1000, 0.899, false}, {2000, 1000, 1, true}, {0, 1000, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.used);
        const FileSpace s = space("s", SpaceKind::personal, c.used, c.quota);
        EXPECT_DOUBLE_EQ(SpaceUsage::fraction(s), c.fraction);
        EXPECT_EQ(SpaceUsage::warns(s), c.warns);
    }
    // The meters below get their theme and language from this parent. It must be declared before
    // them: they are then destroyed first and leave its child list, whereas a parent going first
    // would delete objects on the stack.
    QWidget page;
    setLocalizationScope(&page, lookupAppLocalizations(u"en"));
    setPbxTheme(&page, PbxTheme::light());
    // A quota of 0 gives an empty meter and its usage line names 0 bytes.
    EXPECT_EQ(spaceUsageLine(AppLocalizations::of(&page), space("s", SpaceKind::personal, 0, 0)),
              "0 B of 0 B");
    SpaceUsage full(space("s", SpaceKind::personal, 900, 1000), &page);
    EXPECT_EQ(full.meter()->barColor(), PbxTheme::light().colors.danger);
    SpaceUsage almost(space("s", SpaceKind::personal, 899, 1000), &page);
    EXPECT_EQ(almost.meter()->barColor(), PbxTheme::light().colors.primary);
}

class FilesRootTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
    // signed-in app.
    void SetUp() override { ASSERT_TRUE(files.start()); }

    FilesApp files;
};

TEST_F(FilesRootTest, SpacesFallUnderYoursAndSharedAndTheTrashIsTheFirstPersonals)
{
    struct Case
    {
        QStringList kinds;
        QStringList headings;
        // The id of the space whose trash the row opens; unset where no personal space exists and
        // the row must be missing.
        std::optional<QString> trashOf;
    };
    const QList<Case> cases{
        {{"shared_number", "group"}, {"Shared"}, std::nullopt},
        {{"personal"}, {"Yours"}, "p0"},
        {{"personal", "personal", "group"}, {"Yours", "Shared"}, "p0"},
    };
    auto *requests = files.c().read(routeRequestsProvider).get();
    QSignalSpy went(requests, &RouteRequests::goRequested);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kinds.join(' ').toStdString());
        files.files.spaces = {};
        // The ids carry kind and position: the last case yields p0, p1 and x2, so a trash row
        // leading to p1 would be noticed.
        for (qsizetype i = 0; i < c.kinds.size(); ++i)
            files.files.addSpace((c.kinds[i] == "personal" ? "p" : "x") + QString::number(i),
                                 c.kinds[i], "Space " + QString::number(i));
        // Neighbouring cases differ in their number of spaces (2, 1, 3), so the list left by the
        // case before cannot satisfy this wait.
        ASSERT_TRUE(files.spacesLoaded(c.kinds.size()));
        auto *root = new FilesRootScreen(files.c(), &files.window);
        EXPECT_EQ(headingsOf(root), c.headings);
        EXPECT_EQ(root->findChildren<SpaceRow *>().size(), c.kinds.size());
        auto *trash = root->findChild<TrashRow *>();
        EXPECT_EQ(trash != nullptr, c.trashOf.has_value());
        if (trash && c.trashOf) {
            went.clear();
            trash->click();
            ASSERT_EQ(went.size(), 1);
            EXPECT_EQ(went.first().first().toString(), Routes::trash(*c.trashOf));
        }
        // The window that owns the screen lives until the end of the test, so without this the
        // screens of earlier cases would pile up in it.
        delete root;
    }
}

TEST_F(FilesRootTest, ARowReadsTitleNumberAndUsageInThatOrder)
{
    files.files.spaces = {};
    QJsonObject reception = files.files.addSpace("r1", "shared_number", "Reception", "100");
    // `reception` is a copy, so the change reaches the fake PBX only when the list is replaced by
    // it below.
    reception.insert("usedBytes", 512 * 1024);
    files.files.spaces = {reception};
    ASSERT_TRUE(files.spacesLoaded(1));
    // Declared on the stack below a window owned by the fixture: it is destroyed when the test
    // body ends, before the window could delete it.
    FilesRootScreen root(files.c(), &files.window);
    auto *row = root.findChild<SpaceRow *>();
    ASSERT_NE(row, nullptr);
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(node, nullptr);
    // The spoken name carries the number and the quota, while the drawn line checked next shows
    // the kind and the used bytes alone.
    EXPECT_EQ(node->text(QAccessible::Name), "Reception, Number 100, 512 KB of 1 MB");
    EXPECT_TRUE(textsOf(row).contains("Shared number, 512 KB"));
    QSignalSpy went(files.c().read(routeRequestsProvider).get(), &RouteRequests::goRequested);
    row->click();
    ASSERT_EQ(went.size(), 1);
    EXPECT_EQ(went.first().first().toString(), Routes::folder("r1"));
}

TEST_F(FilesRootTest, TheTrashRowCountsWhatItsListingLoaded)
{
    files.files.spaces = {};
    files.files.addSpace("p1", "personal", "Mine");
    ASSERT_TRUE(files.spacesLoaded(1));
    struct Case
    {
        const char16_t *language;
        int items;
        QString count;
    };
    // Polish needs three forms: 1 takes "element", 22 takes "elementy" and 25 takes "elementów". A
    // count of 0 shows no text at all.
    const QList<Case> cases{
        {u"en", 0, {}},          {u"en", 1, "1 item"},       {u"pl", 1, "1 element"},
        {u"en", 22, "22 items"}, {u"pl", 22, "22 elementy"}, {u"pl", 25, "25 elementów"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.items);
        files.use(c.language);
        files.files.nodes.clear();
        for (int i = 0; i < c.items; ++i) {
            // Each file is first added to the space as usual and then marked, since the row counts
            // trashed nodes.
            files.files.addFile("t" + QString::number(i), "p1", "old.txt", "x");
            files.trashed("t" + QString::number(i));
        }
        auto *root = new FilesRootScreen(files.c(), &files.window);
        auto *trash = root->findChild<TrashRow *>();
        ASSERT_NE(trash, nullptr);
        if (c.items > 0) {
            QTRY_COMPARE_WITH_TIMEOUT(trash->countText(), c.count, 10000);
        } else {
            // With nothing in the trash the text is empty both before and after loading. Waiting
            // for the listing itself keeps the comparison below from passing before anything has
            // arrived.
            ASSERT_TRUE(waitUntil([&] {
                return files.c()
                    .read(folderControllerProvider(FolderKey{std::nullopt, "p1", true}))
                    ->state()
                    .items.has_value();
            }));
        }
        EXPECT_EQ(trash->countText(), c.count);
        // The view compares the characters; a bare == on the two pointers would compare addresses.
        const QString trashWord = c.language == std::u16string_view(u"pl") ? "Kosz" : "Trash";
        EXPECT_EQ(trash->accessibleName(),
                  c.count.isEmpty() ? trashWord : trashWord + ", " + c.count);
        delete root;
    }
}
