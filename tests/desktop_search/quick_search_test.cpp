// The quick-search dialog over the real team and conversations of the fake PBX.
#include "desktop_search_fixture.h"

#include "app/desktop_shell/desktop_search_dialog.h"
#include "features/chat/chat_controller.h"
#include "features/chat/store/sqlite_collab_store.h"
#include "features/contacts/directory_lists.h"
#include "features/phone/phone_number_format.h"
#include "runtime/async/unawaited.h"

#include "support/account_fixture/usable_chat.h"
#include "support/run_sync.h"

#include <QLineEdit>
#include <QMouseEvent>

using namespace halvestra;

// Drives the quick-search dialog with key and mouse events and reads back the rows, headings,
// highlights and selection its panel shows. SetUp fills the fake PBX and signs in, openSearch then
// opens the window with the dialog, and type replaces the query, so a test calls them in that
// order. A chosen hit shows up outside the dialog, as a recorded call or a new location, and an
// empty route list tells that the dialog has closed. Whether conversations take part depends on
// setCollaboration, which may also change while the dialog is open.
class QuickSearchTest : public DesktopSearchTest
{
protected:
    // Built on the app, so it can exist only after makeApp.
    std::unique_ptr<UsableChat> chat;
    // Id of the group conversation, kept because the chat's location ends with it.
    QString salesId;

    void SetUp() override
    {
        DesktopSearchTest::SetUp();
        // The chat cache lives at its usual place for the whole binary: each test starts empty.
        runSync(SqliteCollabStore().wipe());
        makeApp(false);
        chat = std::make_unique<UsableChat>(*app);
        // She is a chat contact only and is not in the team below, so "Anna Nowak" can appear as a
        // conversation but not as a person.
        const QString anna = chat->chat.addPerson(QStringLiteral("Anna Nowak"), "102");
        salesId = chat->chat.addConversation(QStringLiteral("group"), {anna},
                                             QStringLiteral("Sprzedaż Łódź"));
        // Has no title and is listed under the other person's name, which is how "anna" finds it.
        chat->chat.addConversation(QStringLiteral("direct"), {anna});
        // For "anna" this leaves two people, s-1 and s-3: s-0 is the user and s-2 does not match.
        // The differing presences and number formats feed the subtitle checks.
        directory->team = {
            FakePbxDirectory::member("s-0", "Anna Self", "100", "available", true),
            FakePbxDirectory::member("s-1", "Anna Kowalska", "+48 600 123 456", "available"),
            FakePbxDirectory::member("s-2", "Łukasz Żółw", "103", "in_call"),
            FakePbxDirectory::member("s-3", "Anna Lis", "104", "unknown"),
        };
        app->signIn();
        ASSERT_TRUE(chat->ready());
        auto loading = container().read(chatControllerProvider)->refreshConversations();
        runSync(std::move(loading));
        // Both conversations must have arrived, or later row counts would fail for a reason
        // outside the dialog. A fatal failure in SetUp also keeps the test body from running.
        ASSERT_EQ(container().read(chatControllerProvider)->state().conversations.size(), 2);
        setCollaboration(true, false);
    }
    // The window goes first and pending events are handled while the chat still exists; the base
    // class comes last.
    void TearDown() override
    {
        window.reset();
        QCoreApplication::processEvents();
        chat.reset();
        DesktopSearchTest::TearDown();
    }

    // The dialog's task is not awaited, so control returns while the dialog is open. The panel
    // comes back with the team loaded, so a query typed next can already find people.
    DesktopSearchPanel *openSearch(const char *language = "en")
    {
        open(QSize(1280, 800), language);
        unawaited(showDesktopSearch(root, container()), ignoreTaskError);
        settle();
        auto *panel = shown<DesktopSearchPanel>();
        // The team loads once the dialog watches it.
        waitUntil([&] { return container().read(teamProvider).hasValue(); });
        settle();
        return panel;
    }
    // Replaces the whole query, since the typed keys overwrite the selection. QTest::keyClicks
    // narrows characters to Latin-1, so a letter such as ł cannot be typed this way.
    void type(DesktopSearchPanel *panel, const QString &text)
    {
        panel->field()->selectAll();
        QTest::keyClicks(panel->field(), text);
        // An empty text sends no keys and would leave the old query selected, so Backspace deletes
        // it.
        if (text.isEmpty())
            QTest::keyClick(panel->field(), Qt::Key_Backspace);
        settle();
    }
    // Titles from top to bottom, with conversations and people in one list, the same order that
    // the selection index counts.
    static QStringList titles(DesktopSearchPanel *panel)
    {
        QStringList out;
        for (DesktopSearchRow *row : panel->rows())
            out << row->title();
        return out;
    }
};

TEST_F(QuickSearchTest, ABlankQueryShowsNeitherResultsNorNothingFound)
{
    DesktopSearchPanel *panel = openSearch();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->geometry().top(), 96);
    EXPECT_EQ(panel->width(), 680);
    EXPECT_TRUE(panel->field()->hasFocus());
    type(panel, QStringLiteral("   "));
    EXPECT_TRUE(panel->rows().isEmpty());
    // Spaces alone count as no query, so even the nothing-found text must be absent.
    EXPECT_TRUE(panel->bodyTexts().isEmpty());
    type(panel, QStringLiteral("zzz"));
    EXPECT_EQ(panel->bodyTexts(), QStringList{"Nothing found. Try another name or number."});
    // Enter with nothing found does nothing; the dialog stays.
    QTest::keyClick(panel->field(), Qt::Key_Return);
    settle();
    // The one route left is the dialog itself.
    EXPECT_EQ(routes().size(), 1);
    EXPECT_TRUE(recorded->calls.isEmpty());
}

TEST_F(QuickSearchTest, SectionsRowsAndHighlights)
{
    DesktopSearchPanel *panel = openSearch();
    type(panel, QStringLiteral("lodz"));
    EXPECT_EQ(titles(panel), QStringList{"Sprzedaż Łódź"});
    EXPECT_EQ(panel->bodyTexts(), (QStringList{"Conversations", "1 result"}));
    // The highlight shows the title's own letters, not the plain ones that were typed.
    EXPECT_EQ(panel->rows().first()->highlighted(), QStringLiteral("Łódź"));
    EXPECT_EQ(panel->rows().first()->subtitle(), QStringLiteral("Open the conversation"));

    type(panel, QStringLiteral("anna"));
    // The user's own entry is never listed.
    EXPECT_EQ(titles(panel), (QStringList{"Anna Nowak", "Anna Kowalska", "Anna Lis"}));
    // Each section adds its heading and then its count. The group has Anna Nowak as a participant
    // but is not counted, because only its title is searched.
    EXPECT_EQ(panel->bodyTexts(),
              (QStringList{"Conversations", "1 result", "People", "2 results"}));
    // Unknown presence: no presence label before "Call".
    EXPECT_EQ(panel->rows()[2]->subtitle(), QStringLiteral("Call, ") + formatPhoneNumber("104"));
    // A known presence puts a label in front; only the part after it is checked here.
    EXPECT_TRUE(panel->rows()[1]->subtitle().endsWith(QStringLiteral(", Call, ") +
                                                      formatPhoneNumber("+48 600 123 456")));
    EXPECT_EQ(panel->rows()[1]->accessibleName(),
              QStringLiteral("Anna Kowalska, ") + panel->rows()[1]->subtitle());

    // By the digits of the primary number.
    type(panel, QStringLiteral("600-123"));
    EXPECT_EQ(titles(panel), QStringList{"Anna Kowalska"});
    // A section without hits drops its heading too.
    EXPECT_EQ(panel->bodyTexts(), (QStringList{"People", "1 result"}));
    shoot(QStringLiteral("quick-search-en"));
}

TEST_F(QuickSearchTest, ArrowsWrapTypingResetsAndEnterCallsThePerson)
{
    DesktopSearchPanel *panel = openSearch();
    type(panel, QStringLiteral("anna"));
    ASSERT_EQ(panel->rows().size(), 3);
    EXPECT_EQ(panel->shownSelection(), 0);
    EXPECT_TRUE(panel->rows()[0]->isSelected());
    // Up from the first row wraps to the last, 0 to 2, and Down wraps back.
    QTest::keyClick(panel->field(), Qt::Key_Up);
    EXPECT_EQ(panel->shownSelection(), 2);
    QTest::keyClick(panel->field(), Qt::Key_Down);
    EXPECT_EQ(panel->shownSelection(), 0);
    QTest::keyClick(panel->field(), Qt::Key_Down);
    QTest::keyClick(panel->field(), Qt::Key_Down);
    EXPECT_EQ(panel->shownSelection(), 2);
    EXPECT_TRUE(panel->rows()[2]->isSelected());
    // Typing starts again at the first hit.
    QTest::keyClicks(panel->field(), QStringLiteral(" "));
    settle();
    // The query is now "anna ", which is trimmed and finds the same three rows, so only the
    // selection moves, from 2 to 0.
    EXPECT_EQ(panel->shownSelection(), 0);
    // The pointer moving over a row chooses it.
    DesktopSearchRow *third = panel->rows()[2];
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 20), third->mapToGlobal(QPointF(60, 20)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Sent straight to the row, so the test does not depend on where the real pointer is.
    QCoreApplication::sendEvent(third, &move);
    EXPECT_EQ(panel->shownSelection(), 2);
    QTest::keyClick(panel->field(), Qt::Key_Up);
    QTest::keyClick(panel->field(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(routes().isEmpty());
    ASSERT_EQ(recorded->calls.size(), 1);
    // Up moved the choice from 2 to 1, Anna Kowalska. The call gets the number as the directory
    // stores it, not the formatted text of the row.
    EXPECT_EQ(recorded->calls.first(),
              std::make_pair(QStringLiteral("+48 600 123 456"), QStringLiteral("Anna Kowalska")));
}

TEST_F(QuickSearchTest, AConversationOpensInTheChat)
{
    DesktopSearchPanel *panel = openSearch();
    type(panel, QStringLiteral("sprzedaz"));
    ASSERT_EQ(panel->rows().size(), 1);
    QTest::mouseClick(panel->rows().first(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(routes().isEmpty());
    // A click acts on the row at once, without Enter, and the dialog closes before the chat is
    // shown.
    EXPECT_EQ(location(), QStringLiteral("/chat/c/") + salesId);
}

TEST_F(QuickSearchTest, WithChatOffOnlyPeopleAndPolishHeadings)
{
    setCollaboration(false, false);
    DesktopSearchPanel *panel = openSearch("pl");
    type(panel, QStringLiteral("anna"));
    EXPECT_EQ(titles(panel), (QStringList{"Anna Kowalska", "Anna Lis"}));
    EXPECT_EQ(panel->bodyTexts(), (QStringList{"Osoby", "2 wyniki"}));
    // Chat comes on while the dialog is open: the conversation joins the results, and the
    // selection survives, clamped when the list shrinks again.
    QTest::keyClick(panel->field(), Qt::Key_Up);
    // With two rows, Up from 0 wraps to 1, Anna Lis.
    EXPECT_EQ(panel->shownSelection(), 1);
    setCollaboration(true, false);
    EXPECT_EQ(panel->bodyTexts(), (QStringList{"Rozmowy", "1 wynik", "Osoby", "2 wyniki"}));
    // The selection keeps its index, not its person: the conversation comes in on top, so index 1
    // is now Anna Kowalska.
    EXPECT_EQ(panel->shownSelection(), 1);
    shoot(QStringLiteral("quick-search-pl"));
    QTest::keyClick(panel->field(), Qt::Key_Down);
    EXPECT_EQ(panel->shownSelection(), 2);
    setCollaboration(false, false);
    // Index 2 no longer exists with two rows, so it falls back to the last one, 1.
    EXPECT_EQ(panel->shownSelection(), 1);
    EXPECT_TRUE(panel->rows()[1]->isSelected());
    QTest::keyClick(panel->field(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(routes().isEmpty());
}
