// The shortcut table, its labels and caps, the list and the shortcuts dialog.
#include "desktop_search_fixture.h"

#include "app/desktop/desktop_shortcut_list.h"
#include "app/desktop/desktop_shortcuts.h"
#include "app/desktop/desktop_shortcuts_dialog.h"
#include "design/desktop_key_cap.h"
#include "design/pbx_button.h"
#include "runtime/async/unawaited.h"

using namespace halvestra;

// Rows are matched by position, so inserting or moving a shortcut in desktopShortcuts means
// changing this array too, and also the fixed indexes such as 9 and 14 that other checks use.
TEST(ShortcutTable, FifteenRowsInOrderWithTheirChords)
{
    using C = DesktopCommand;
    struct Row
    {
        // Empty for the two Enter rows at the end, which have a chord and caps but no command
        // behind them.
        std::optional<C> command;
        QKeyCombination chord;
        QStringList caps;
    } rows[] = {
        {C::search, Qt::CTRL | Qt::Key_K, {"Ctrl", "K"}},
        {C::newConversation, Qt::CTRL | Qt::Key_N, {"Ctrl", "N"}},
        {C::openChat, Qt::CTRL | Qt::Key_1, {"Ctrl", "1"}},
        {C::openCalls, Qt::CTRL | Qt::Key_2, {"Ctrl", "2"}},
        {C::openContacts, Qt::CTRL | Qt::Key_3, {"Ctrl", "3"}},
        {C::openFiles, Qt::CTRL | Qt::Key_4, {"Ctrl", "4"}},
        {C::settings, Qt::CTRL | Qt::Key_Comma, {"Ctrl", ","}},
        {C::shortcutList, Qt::CTRL | Qt::Key_Slash, {"Ctrl", "/"}},
        {C::dial, Qt::CTRL | Qt::Key_D, {"Ctrl", "D"}},
        {C::answer, Qt::CTRL | Qt::SHIFT | Qt::Key_A, {"Ctrl", "Shift", "A"}},
        {C::endCall, Qt::CTRL | Qt::SHIFT | Qt::Key_E, {"Ctrl", "Shift", "E"}},
        {C::mute, Qt::CTRL | Qt::SHIFT | Qt::Key_M, {"Ctrl", "Shift", "M"}},
        {C::hold, Qt::CTRL | Qt::SHIFT | Qt::Key_H, {"Ctrl", "Shift", "H"}},
        {std::nullopt, QKeyCombination(Qt::Key_Return), {"Enter"}},
        {std::nullopt, Qt::SHIFT | Qt::Key_Return, {"Shift", "Enter"}},
    };
    // Must stop the test on a mismatch: the loop runs to the size of desktopShortcuts and indexes
    // rows with the same i, so a longer table would read past the end of the array.
    ASSERT_EQ(desktopShortcuts.size(), std::size(rows));
    for (size_t i = 0; i < desktopShortcuts.size(); ++i) {
        const DesktopShortcut &row = desktopShortcuts[i];
        EXPECT_EQ(row.command, rows[i].command) << i;
        EXPECT_EQ(row.activator(false), rows[i].chord) << i;
        EXPECT_EQ(row.keys(false), rows[i].caps) << i;
        // Follows from the chord check as long as the expected rows have no Alt; it still fails if
        // someone adds an Alt chord to both tables.
        EXPECT_FALSE(row.activator(false).keyboardModifiers() & Qt::AltModifier) << i;
    }
    // The macOS caps and chords.
    EXPECT_EQ(desktopShortcuts[9].keys(true), (QStringList{"⌘", "⇧", "A"}));
    // Only the modifier turns into a symbol here: Shift becomes ⇧ while Enter stays a word.
    EXPECT_EQ(desktopShortcuts[14].keys(true), (QStringList{"⇧", "Enter"}));
    EXPECT_EQ(desktopShortcuts[0].activator(true), Qt::META | Qt::Key_K);
}

TEST(ShortcutTable, LabelsInBothLanguages)
{
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    const AppLocalizations &pl = lookupAppLocalizations(u"pl");
    QStringList english;
    QStringList polish;
    // One pass fills both lists in table order, so comparing whole lists checks the order of the
    // labels as well as their wording.
    for (const DesktopShortcut &row : desktopShortcuts) {
        english << row.text(en);
        polish << row.text(pl);
    }
    EXPECT_EQ(
        english,
        (QStringList{"Search everywhere", "New conversation", "Chat", "Calls", "Contacts", "Files",
                     "Settings", "Keyboard shortcuts", "Dial a number", "Answer", "Decline or end",
                     "Mute the microphone", "Hold or resume", "Send the message", "New line"}));
    EXPECT_EQ(polish,
              (QStringList{"Szukaj wszędzie", "Nowa rozmowa", "Czat", "Połączenia", "Kontakty",
                           "Pliki", "Ustawienia", "Skróty klawiszowe", "Wybierz numer", "Odbierz",
                           "Odrzuć albo zakończ", "Wycisz mikrofon", "Zawieś albo wznów",
                           "Wyślij wiadomość", "Nowa linia"}));
    EXPECT_EQ(desktopShortcutGroupLabel(pl, DesktopShortcutGroup::general),
              QStringLiteral("Ogólne"));
    EXPECT_EQ(desktopShortcutGroupLabel(en, DesktopShortcutGroup::chat), QStringLiteral("Chat"));
}

TEST(ShortcutList, RowsReadLabelAndCapsAndStackWhenNarrow)
{
    // The window owns the list through the parent pointer and deletes it when the test ends. Theme
    // and language are set on the window before the list is built under it.
    QWidget window;
    setPbxTheme(&window, PbxTheme::light());
    setLocalizationScope(&window, lookupAppLocalizations(u"en"));
    auto *wide = new DesktopShortcutList(lookupAppLocalizations(u"en"), false, true, &window);
    const QList<DesktopShortcutRow *> rows = wide->findChildren<DesktopShortcutRow *>();
    // Guards the indexes up to 14 used below.
    ASSERT_EQ(rows.size(), 15);
    // The accessible name is the label, a colon and the caps joined by spaces: "Search everywhere"
    // with Ctrl and K gives "Search everywhere: Ctrl K".
    EXPECT_EQ(rows.first()->accessibleName(), QStringLiteral("Search everywhere: Ctrl K"));
    EXPECT_EQ(rows[6]->caps(), (QStringList{"Ctrl", ","}));
    EXPECT_EQ(rows[7]->caps(), (QStringList{"Ctrl", "/"}));
    EXPECT_EQ(rows[14]->accessibleName(), QStringLiteral("New line: Shift Enter"));
    const QList<DesktopKeyCap *> caps = rows[9]->findChildren<DesktopKeyCap *>();
    ASSERT_EQ(caps.size(), 3);
    // Joining the labels in child order checks that the caps are created as Ctrl, Shift, A and not
    // merely present.
    EXPECT_EQ(caps[0]->label() + caps[1]->label() + caps[2]->label(), QStringLiteral("CtrlShiftA"));
    // A cap with a single letter is at least as wide as its height of 24, so it never gets
    // narrower than a square.
    EXPECT_GE(caps[2]->sizeHint().width(), 24);
    EXPECT_EQ(caps[2]->sizeHint().height(), 24);
}

class ShortcutsDialogTest : public DesktopSearchTest
{
protected:
    // Looks the panel up again at each call, so no test keeps a pointer to a dialog that has
    // closed. The tests assert it once after opening, which turns a dialog that did not appear
    // into a failure instead of a null dereference.
    DesktopShortcutsPanel *panel() { return shown<DesktopShortcutsPanel>(); }
};

TEST_F(ShortcutsDialogTest, ThreeColumnsWithTheHintOnlyWhenWide)
{
    makeApp();
    open(QSize(1280, 800));
    bool openedSettings = false;
    // The task is left running because the test has to go on working with the open dialog. The
    // callback writes to a local of this test.
    unawaited(showDesktopShortcuts(root, false, [&] { openedSettings = true; }), ignoreTaskError);
    settle();
    ASSERT_TRUE(panel());
    EXPECT_EQ(panel()->width(), 1040);
    EXPECT_TRUE(panel()->list()->isWide());
    EXPECT_TRUE(panel()->hint()->isVisibleTo(panel()));
    shoot(QStringLiteral("shortcuts-1280-en"));

    // The threshold is the content's width: 720 px of content stand in columns, 719 stack.
    panel()->fitWidth(DesktopShortcutsPanel::wideFrom + 2 * DesktopShortcutsPanel::padding);
    EXPECT_TRUE(panel()->list()->isWide());
    // fitWidth is given the outer width, hence the padding counted twice, once for each side.
    panel()->fitWidth(DesktopShortcutsPanel::wideFrom + 2 * DesktopShortcutsPanel::padding - 1);
    EXPECT_FALSE(panel()->list()->isWide());
    EXPECT_FALSE(panel()->hint()->isVisibleTo(panel()));

    // Both the window and the root get the new size, and settle() runs before anything is
    // measured.
    window->resize(759, 800);
    root->setGeometry(0, 0, 759, 800);
    settle();
    EXPECT_FALSE(panel()->list()->isWide());
    EXPECT_FALSE(panel()->hint()->isVisibleTo(panel()));
    // right() is the last pixel column, x + width - 1, and may be 735 at most.
    EXPECT_LE(panel()->geometry().right(), 759 - 24);
    shoot(QStringLiteral("shortcuts-759-en"));

    // "Open the settings" closes the dialog first.
    ASSERT_TRUE(panel()->settingsButton());
    panel()->settingsButton()->click();
    settle();
    EXPECT_TRUE(openedSettings);
    EXPECT_TRUE(routes().isEmpty());
}

TEST_F(ShortcutsDialogTest, PolishDialogAndEscapeCloses)
{
    makeApp();
    open(QSize(1280, 800), "pl");
    unawaited(showDesktopShortcuts(root, false), ignoreTaskError);
    settle();
    ASSERT_TRUE(panel());
    // No settings callback was passed this time, so the panel offers no settings button; the test
    // above passes one and finds the button.
    EXPECT_EQ(panel()->settingsButton(), nullptr);
    shoot(QStringLiteral("shortcuts-1280-pl"));
    window->resize(759, 800);
    root->setGeometry(0, 0, 759, 800);
    shoot(QStringLiteral("shortcuts-759-pl"));
    // The key goes to the route that holds the dialog, not to the panel. routes() must not be
    // empty here, because first() needs an element.
    QTest::keyClick(routes().first(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(routes().isEmpty());
}
