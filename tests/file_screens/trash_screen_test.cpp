// The trash of a space against the fake PBX: how long the PBX keeps it, rows with "Restore" only,
// the last restore emptying the list after the reload, and a refused restore's sentence.
#include "app/screens/files/files_top_bar.h"
#include "app/screens/files/folder_listing.h"
#include "app/screens/files/node_row.h"
#include "app/screens/files/trash_screen.h"
#include "design/empty_state_view.h"
#include "design/pbx_button.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_lazy_list.h"
#include "design/pbx_text.h"
#include "features/chat/collaboration_controller.h"
#include "l10n/device_copy.h"

#include "files_app.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Both nodes are in the trash before the app starts, so each test opens a trash that already has a
// folder and a file in it.
class TrashScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        files.files.spaces = {};
        files.files.addSpace("s1", "personal", "Mine");
        files.files.addFolder("old", "s1", "Old folder");
        files.trashed("old");
        files.files.addFile("f1", "s1", "notes.txt", "abc");
        files.trashed("f1");
        ASSERT_TRUE(files.start());
    }
    // The window owns the screen. A test that shows several in turn has to delete each one itself.
    TrashScreen *show()
    {
        auto *screen = new TrashScreen(files.c(), "s1", &files.window);
        screen->resize(700, 800);
        files.window.show();
        screen->show();
        return screen;
    }
    // The list builds its rows lazily, so only rows that exist now are returned, and there may be
    // fewer than itemCount(). Callers therefore repeat the call inside waitUntil and do not keep
    // the pointers across a reload.
    QList<NodeRow *> rows(TrashScreen *screen)
    {
        PbxLazyList *list = screen->listing()->list();
        QList<NodeRow *> out;
        if (!list)
            return out;
        for (int i = 0; i < list->itemCount(); ++i)
            if (QWidget *item = list->itemWidget(i))
                out << item->findChild<NodeRow *>();
        return out;
    }

    FilesApp files;
};

} // namespace

// Covers a PBX that names no number of days as well as 1, 22 and 30. After "po" Polish uses "dniu"
// for 1 and "dniach" for the others, so 22 reads like 30 here, unlike the count of files in the
// picker.
TEST_F(TrashScreenTest, TheRetentionFollowsThePbxInEitherLanguage)
{
    struct Case
    {
        const char16_t *language;
        std::optional<int> days;
        QString sentence;
    };
    const QList<Case> cases{
        {u"en", std::nullopt, "Files in the trash are permanently deleted after some time."},
        {u"pl", std::nullopt, "Pliki w koszu są po pewnym czasie usuwane na stałe."},
        {u"en", 1, "Files in the trash are deleted after 1 day."},
        {u"pl", 1, "Pliki w koszu są usuwane po 1 dniu."},
        {u"en", 30, "Files in the trash are deleted after 30 days."},
        {u"pl", 30, "Pliki w koszu są usuwane po 30 dniach."},
        {u"pl", 22, "Pliki w koszu są usuwane po 22 dniach."},
    };
    for (const Case &c : cases) {
        // Tells the cases apart in a failure message, with -1 for the missing number.
        SCOPED_TRACE(c.days.value_or(-1));
        files.use(c.language);
        // The status object is shared by all the cases, so a missing number means removing the key
        // and not merely leaving it alone.
        if (c.days)
            files.chat.chat.status->insert("trashDays", *c.days);
        else
            files.chat.chat.status->remove("trashDays");
        // The new number reaches the app with this refresh, so it has to finish before the screen
        // is built.
        runSync(files.c().read(collaborationProvider)->refresh());
        TrashScreen *screen = show();
        EXPECT_EQ(screen->retention(), c.sentence);
        delete screen;
    }
}

TEST_F(TrashScreenTest, RowsOnlyRestoreAndTheLastRestoreEmptiesTheList)
{
    TrashScreen *screen = show();
    // A desktop system's bar is taller than a phone's.
    const bool desktop = files.c().read(platformCapabilitiesProvider).isDesktop();
    EXPECT_EQ(screen->findChild<FilesTopBar *>()->height(), desktop ? 64 : 44);
    EXPECT_EQ(TrashScreen::barHeight(false), 44);
    ASSERT_TRUE(waitUntil([&] { return rows(screen).size() == 2; }));
    for (NodeRow *row : rows(screen)) {
        QStringList buttons;
        for (PbxButton *button : row->findChildren<PbxButton *>())
            buttons << button->accessibleName();
        EXPECT_EQ(buttons.size(), 1);
        EXPECT_TRUE(buttons.first().startsWith("Restore: ")) << buttons.first().toStdString();
        // The row itself does not count as a button for screen readers; only the "Restore" inside
        // it can be pressed.
        EXPECT_NE(QAccessible::queryAccessibleInterface(row)->role(), QAccessible::Button);
    }
    // The file goes back; the folder of older files is refused with the device's sentence.
    NodeRow *file = nullptr;
    NodeRow *folder = nullptr;
    // Sorts the two rows by the start of their label, since their order is not what is tested
    // here. The check below stops the test if either was not found.
    for (NodeRow *row : rows(screen))
        (row->label().startsWith("File") ? file : folder) = row;
    ASSERT_TRUE(file && folder);
    file->findChild<PbxButton *>()->click();
    ASSERT_TRUE(waitUntil([&] { return files.snack() == "Restored: notes.txt"; }));
    // The message and the shorter list arrive separately, so each has its own wait.
    ASSERT_TRUE(waitUntil([&] { return rows(screen).size() == 1; }));
    // Only the next restore is refused. The click after that reaches the fake's normal answer.
    files.files.failWith(FakePbxFiles::Route::restore,
                         HttpResponse::error(403, "COLLABORATION_FORBIDDEN", "older"), 1);
    rows(screen).first()->findChild<PbxButton *>()->click();
    ASSERT_TRUE(waitUntil([&] {
        return files.snack() ==
               AppLocalizations::of(&files.window).onDevice().filesFolderHoldsOlder();
    }));
    // A refusal leaves the folder in the list, where it can be tried again.
    EXPECT_EQ(rows(screen).size(), 1);
    rows(screen).first()->findChild<PbxButton *>()->click();
    // The empty view appears only after the reload that follows the last restore.
    ASSERT_TRUE(waitUntil([&] { return screen->listing()->findChild<EmptyStateView *>(); }));
    QStringList texts;
    for (PbxText *text :
         screen->listing()->findChild<EmptyStateView *>()->findChildren<PbxText *>())
        texts << text->text();
    EXPECT_TRUE(texts.contains("Trash is empty")) << texts.join('|').toStdString();
}
