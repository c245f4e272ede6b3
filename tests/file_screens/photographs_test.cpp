// The file screens photographed wide and narrow, in English and Polish, light and dark, under
// build/test-artifacts/files-screens/: the root with both groups, a folder with its trail, a
// space only browsed, an empty folder, the trash, the node menu and the three pickers.
#include "app/screens/files/conversation_pick.h"
#include "app/screens/files/files_root_screen.h"
#include "app/screens/files/folder_screen.h"
#include "app/screens/files/node_browser.h"
#include "app/screens/files/trash_screen.h"
#include "design/pbx_overlay_route.h"
#include "features/chat/chat_controller.h"
#include "features/chat/collaboration_controller.h"

#include "files_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Each test hands a name, a builder and a readiness check to photograph(), which does the rest.
// The pictures are saved for people to look at; the checks here cover only that a screen got ready
// and its file was written.
class FilePhotographs : public ::testing::Test
{
protected:
    // Fills the fake with enough for all the pictures, then starts the app and waits for the three
    // spaces. Conversations are added after the start, so the chat has to be refreshed before a
    // picker can show them.
    void SetUp() override
    {
        files.files.spaces = {};
        QJsonObject mine = files.files.addSpace("s1", "personal", "Mine");
        mine.insert("usedBytes", 700 * 1024);
        QJsonObject reception = files.files.addSpace("r1", "shared_number", "Reception", "100");
        reception.insert("usedBytes", 120 * 1024);
        QJsonObject sales = files.files.addSpace("g1", "group", "Sales team");
        sales.insert("usedBytes", 950 * 1024);
        sales.insert("state", "awaiting_handover");
        // The objects returned by addSpace() are values, so the inserts above changed only these
        // copies. Putting them back as the whole list is what makes the used bytes and the state
        // reach the app.
        files.files.spaces = {mine, reception, sales};
        files.files.addFolder("a", "s1", "Projects");
        // Nested in Projects, so a screen on this folder has a parent to show in its trail.
        files.files.addFolder("b", "s1", "Office move 2026", "a");
        files.files.addFile("f1", "s1", "Floor plan.pdf", QByteArray(180 * 1024, 'x'), "b");
        files.files.addFile("f2", "s1", "Budget.xlsx", QByteArray(42 * 1024, 'x'), "b");
        files.files.addFolder("e", "s1", "Empty", "b");
        files.files.addFile("f3", "s1", "Contract draft.docx", QByteArray(64 * 1024, 'x'));
        files.files.addFile("f4", "s1", "Team photo.jpg", QByteArray(300 * 1024, 'x'));
        // Gives the trash one row and leaves the root of s1 with the Projects folder and the
        // photo.
        files.trashed("f3");
        files.files.addFile("g", "g1", "Price list.pdf", QByteArray(20 * 1024, 'x'));
        files.chat.chat.status->insert("trashDays", 30);
        ASSERT_TRUE(files.start());
        ASSERT_TRUE(files.spacesLoaded(3));
        const QString anna = files.chat.chat.addPerson("Anna Nowak", "102");
        files.chat.chat.addConversation("direct", {anna});
        files.chat.chat.addConversation("group", {anna}, "Office move");
        runSync(files.c().read(chatControllerProvider)->refreshConversations());
        runSync(files.c().read(collaborationProvider)->refresh());
        dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/files-screens");
        QDir().mkpath(dir);
    }

    // Shows what `make` builds in the window in every form and saves each photograph once
    // `ready` holds.
    void photograph(const QString &name, const std::function<QWidget *(QWidget *)> &make,
                    const std::function<bool(QWidget *)> &ready)
    {
        // Two languages, two themes and two widths give eight pictures for each name, so the five
        // names in Screens make 40 files.
        for (const char16_t *language : {u"en", u"pl"}) {
            for (const bool dark : {false, true}) {
                for (const int width : {1280, 700}) {
                    // Language, theme and size are set before the widget is built, because the
                    // builders read the texts from the window while they run.
                    files.use(language);
                    setPbxTheme(&files.window, dark ? PbxTheme::dark() : PbxTheme::light());
                    files.window.resize(width, 800);
                    auto *shown = make(&files.window);
                    shown->setGeometry(0, 0, width, 800);
                    files.window.show();
                    shown->show();
                    // A plain expectation, so a screen that does not get ready is still
                    // photographed and the remaining forms are still made. `ready` is asked
                    // repeatedly, so it has to bear being called again.
                    EXPECT_TRUE(waitUntil([&] { return ready(shown); })) << name.toStdString();
                    // Lets waiting layout and paint events run, so the picture shows the finished
                    // state.
                    QCoreApplication::processEvents();
                    // For example "root-en-dark-wide.png". A later run writes over the files of
                    // the same name.
                    const QString file =
                        QStringLiteral("%1/%2-%3-%4-%5.png")
                            .arg(dir, name, QString::fromUtf16(language),
                                 dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                 width > 1000 ? QStringLiteral("wide") : QStringLiteral("narrow"));
                    EXPECT_TRUE(files.window.grab().save(file));
                    // Menus hang on the window's overlay layer and not on the shown widget, so
                    // deleting the widget alone would leave them in the next picture.
                    for (PbxOverlayRoute *route : PbxOverlayLayer::of(&files.window)->routes())
                        route->dismiss();
                    // The dismissals are worked off while the screen that opened the menu still
                    // exists.
                    QCoreApplication::processEvents();
                    // The window is shared by all the forms, so the widget is removed before the
                    // next one is built in it.
                    delete shown;
                }
            }
        }
    }
    // Looks at the same controller as the screen, through the screen's own key. The cast is
    // unchecked, so it may be used only with builders that return a FolderScreen.
    bool folderLoaded(QWidget *shown)
    {
        auto *screen = static_cast<FolderScreen *>(shown);
        return files.c().read(folderControllerProvider(screen->key()))->state().items.has_value();
    }

    FilesApp files;
    QString dir;
};

} // namespace

TEST_F(FilePhotographs, Screens)
{
    // Needs no condition of its own, as the spaces were loaded during set-up.
    photograph(
        "root", [&](QWidget *parent) { return new FilesRootScreen(files.c(), parent); },
        [](QWidget *) { return true; });
    photograph(
        "folder-trail",
        [&](QWidget *parent) { return new FolderScreen(files.c(), "s1", "b", 0, parent); },
        [&](QWidget *shown) {
            // The items and the trail are both awaited, as the items alone would not prove that
            // the trail is there.
            return folderLoaded(shown) && static_cast<FolderScreen *>(shown)->trail();
        });
    photograph(
        "read-only",
        [&](QWidget *parent) { return new FolderScreen(files.c(), "g1", std::nullopt, 0, parent); },
        [&](QWidget *shown) { return folderLoaded(shown); });
    photograph(
        "empty-folder",
        [&](QWidget *parent) { return new FolderScreen(files.c(), "s1", "e", 1, parent); },
        [&](QWidget *shown) { return folderLoaded(shown); });
    photograph(
        "trash", [&](QWidget *parent) { return new TrashScreen(files.c(), "s1", parent); },
        [&](QWidget *) {
            // The key is spelled out by hand: no folder, space s1, and true for the trash. It has
            // to equal the key the screen uses, or this would wait on another controller.
            return files.c()
                .read(folderControllerProvider(FolderKey{std::nullopt, "s1", true}))
                ->state()
                .items.has_value();
        });
}

TEST_F(FilePhotographs, MenuAndPickers)
{
    photograph(
        "node-menu",
        [&](QWidget *parent) {
            auto *screen = new FolderScreen(files.c(), "s1", "b", 0, parent);
            // The menu opens from the event loop, after photograph() has placed and shown the
            // screen. With the screen as its context, the timer is dropped if the screen is
            // deleted first.
            QTimer::singleShot(0, screen, [this, screen] {
                // The task lasts as long as the menu is open, so waiting for it here would block
                // the picture.
                unawaited(
                    FolderScreen::nodeMenu(screen, FileNode::fromJson(*files.files.node("f1"))),
                    ignoreTaskError);
            });
            return screen;
        },
        [&](QWidget *) { return !PbxOverlayLayer::of(&files.window)->routes().isEmpty(); });
    const auto inPanel = [](QWidget *parent, QWidget *content) {
        // The picker as its panel holds it: 480 by 560 in the middle of the window.
        auto *frame = new FilesPage;
        // The frame owns the picker, so deleting the frame removes both. For the same reason the
        // pickers below are built without a parent.
        frame->setParent(parent);
        content->setParent(frame);
        // With a window 800 high, 120 leaves equal space above and below the 560. The left edge is
        // 400 in the wide form and 110 in the narrow one.
        content->setGeometry((parent->width() - 480) / 2, 120, 480, 560);
        return frame;
    };
    photograph(
        "move-picker",
        [&](QWidget *parent) {
            auto *browser = new NodeBrowser(
                files.c(), AppLocalizations::of(parent),
                {.title = AppLocalizations::of(parent).filesMoveTitle("Floor plan.pdf"),
                 .pickMode = false,
                 .excludedId = "f1",
                 .conversationName = std::nullopt},
                [](auto, auto) {});
            // Move mode starts on the list of spaces, so s1 is opened by hand; otherwise no nodes
            // would ever be shown.
            browser->openSpaceRow(*files.c().read(fileSpacesProvider)->state().byId("s1"));
            return inPanel(parent, browser);
        },
        [](QWidget *frame) {
            // What `ready` receives is the frame, so the picker has to be looked up inside it.
            auto *browser = frame->findChild<NodeBrowser *>();
            return browser && !browser->shownNodes().isEmpty();
        });
    photograph(
        "file-picker",
        [&](QWidget *parent) {
            const AppLocalizations &l10n = AppLocalizations::of(parent);
            auto *browser = new NodeBrowser(files.c(), l10n,
                                            {.title = l10n.filesAttachFromMine(),
                                             .pickMode = true,
                                             .excludedId = std::nullopt,
                                             .conversationName = "Anna Nowak"},
                                            [](auto, auto) {});
            return inPanel(parent, browser);
        },
        [this](QWidget *frame) {
            auto *browser = frame->findChild<NodeBrowser *>();
            if (!browser || browser->shownNodes().isEmpty())
                return false;
            // This check may run several times, and a second tap would take the tick away again.
            // The tap is therefore made only while nothing is ticked.
            if (browser->selected().isEmpty())
                browser->tap(FileNode::fromJson(*files.files.node("f4")));
            return !browser->selected().isEmpty();
        });
    photograph(
        "conversation-picker",
        [&](QWidget *parent) {
            return inPanel(parent, new ConversationPick(files.c(), AppLocalizations::of(parent),
                                                        [](const Conversation &) {}));
        },
        [](QWidget *frame) {
            auto *pick = frame->findChild<ConversationPick *>();
            // The list exists only once there are conversations to show, so this keeps the empty
            // notice out of the picture.
            return pick && pick->list();
        });
}
