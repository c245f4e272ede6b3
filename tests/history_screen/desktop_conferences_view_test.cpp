// The desktop conferences view over the fake PBX's rooms: the table's columns by width, the
// limits, the side panel, the calls it places and its failures.
#include "history_screen_fixture.h"

#include "app/screens/conferences/desktop_conferences_view.h"
#include "app/screens/conferences/desktop_room_panel.h"
#include "design/desktop_icon_button.h"
#include "design/notice.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_snack.h"
#include "design/pbx_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLayout>

using namespace halvestra;

namespace {

// Works on three rooms set in SetUp and keeps the view last opened in view. That view belongs to
// window, so the pointer is good only until window is reset or replaced, and openView must run
// before any helper that reads it.
class DesktopConferencesViewTest : public CallsScreenTest
{
protected:
    DesktopConferencesView *view = nullptr;

    void SetUp() override
    {
        CallsScreenTest::SetUp();
        // The tests address rows by index and rely on this order: Daily is row 0, Board row 1, All
        // hands row 2. It follows neither name nor number, so a view that sorted the rooms would
        // show up as wrong limits. Board is the one room with a PIN.
        history->rooms = QJsonArray{FakePbxHistory::room("r1", "Daily", "801", false, 1),
                                    FakePbxHistory::room("r2", "Board", "800", true, 3),
                                    FakePbxHistory::room("r3", "All hands", "802", false, 5)};
    }
    DesktopConferencesView *openView(int width = 900, const char *language = "en")
    {
        view = open([this](QWidget *w) { return new DesktopConferencesView(*app->container, w); },
                    language);
        // open() leaves both the window and the screen at 420 by 760, so each is given the wanted
        // width here, and the events are run before a test reads columns or geometry.
        window->resize(width, 700);
        view->setGeometry(0, 0, width, 700);
        QCoreApplication::processEvents();
        return view;
    }
    bool roomsShown(int count)
    {
        // The rooms arrive through the event loop, so each try runs pending events before it
        // counts the rows.
        return waitUntil([&] {
            QCoreApplication::processEvents();
            return view->rows().size() == count;
        });
    }
    int roomRequests() const
    {
        // Counts since the app was set up, so a test takes the number before a step and compares
        // the difference.
        return int(
            app->pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/conference-rooms")).size());
    }
    // The cells of a table row stand side by side: none starts before the one left of it ends.
    static bool sideBySide(QWidget *row)
    {
        // QRect::right() is left plus width minus one. After a cell at 0 that is 100 wide, right()
        // is 99: a neighbour starting at 100 passes, one starting at 99 shares a pixel and fails.
        QLayout *cells = row->layout();
        for (int i = 1; i < cells->count(); ++i) {
            if (cells->itemAt(i)->geometry().left() <= cells->itemAt(i - 1)->geometry().right())
                return false;
        }
        return true;
    }
    QStringList bodyTexts() const
    {
        QStringList all;
        // Finds hidden texts as well, since findChildren does not look at visibility. The body
        // must exist by then.
        for (PbxText *t : view->body()->findChildren<PbxText *>())
            all << t->text();
        return all;
    }
};

} // namespace

// The participants column goes first and the access column next as the table narrows, while two
// cells stay at every width tried: 640 gives 2 + 2 cells, 600 gives 2 + 1 and 500 gives 2. The
// rule is checked alone first, then through a view opened at that width.
TEST_F(DesktopConferencesViewTest, ColumnsFollowTheTableWidth)
{
    const struct
    {
        int width;
        bool participants;
        bool access;
        int cells;
    } cases[] = {{640, true, true, 4}, {600, false, true, 3}, {500, false, false, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(DesktopRoomColumns::forWidth(c.width),
                  (DesktopRoomColumns{c.participants, c.access}));
        // Destroys the view of the previous case. Until openView sets it again, view points to a
        // deleted widget and must not be used.
        window.reset();
        openView(c.width);
        ASSERT_TRUE(roomsShown(3));
        EXPECT_EQ(view->columns(), (DesktopRoomColumns{c.participants, c.access}));
        EXPECT_EQ(view->rows().first()->cells().size(), c.cells);
        for (DesktopRoomRow *row : view->rows())
            EXPECT_TRUE(sideBySide(row)) << row->room().name.toStdString();
    }
}

// One, three and five people cover the singular and the plural in both languages; after "Do" the
// Polish text has "osoby" for 1 and "osób" for 3 and 5. The accessible name words the limit
// differently from the cell, so both are checked.
TEST_F(DesktopConferencesViewTest, LimitsInBothLanguages)
{
    const struct
    {
        const char *language;
        QStringList limits;
        const char *label;
    } cases[] = {
        {"en",
         {"Up to 1 person", "Up to 3 people", "Up to 5 people"},
         "Board, Number 800, up to 3 participants, Requires a PIN"},
        {"pl",
         {"Do 1 osoby", "Do 3 osób", "Do 5 osób"},
         "Board, Numer 800, limit uczestników: 3, Wymaga PIN-u"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        window.reset();
        openView(900, c.language);
        ASSERT_TRUE(roomsShown(3));
        QStringList limits;
        // Cell 2 is the participants limit only while all four columns show, which the width of
        // 900 ensures. At 600 that column is gone and index 2 would be another cell.
        for (DesktopRoomRow *row : view->rows())
            limits << row->cells().at(2);
        EXPECT_EQ(limits, c.limits);
        EXPECT_EQ(view->rows().at(1)->accessibleName(), QString::fromUtf8(c.label));
        shoot(QStringLiteral("desktop-conferences-") + QString::fromLatin1(c.language));
    }
}

TEST_F(DesktopConferencesViewTest, SelectingARoomOpensItsPanelAndJoinCallsIt)
{
    openView();
    ASSERT_TRUE(roomsShown(3));
    EXPECT_EQ(view->panel(), nullptr);
    EXPECT_EQ(view->rows().at(1)->action()->text(), "Call");
    // A click on the row itself selects and places no call: the request list checked below holds
    // exactly the two button clicks, so a call made here would break it.
    QTest::mouseClick(view->rows().at(1), Qt::LeftButton, {}, QPoint(150, 30));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->selectedRoomId(), QStringLiteral("r2"));
    ASSERT_TRUE(view->panel());
    EXPECT_EQ(view->panel()->room().id, "r2");
    // The button of the selected row changes from "Call" to "Join".
    EXPECT_EQ(view->rows().at(1)->action()->text(), "Join");
    EXPECT_EQ(view->panel()->hint(),
              "When the PBX asks for the PIN, open the keypad, type it and confirm with #.");
    // 40 % of 900 px, within 280 to 360.
    EXPECT_EQ(view->panel()->width(), 360);
    shoot("desktop-conferences-panel-en");

    // Board is still selected when the button of row 0 is clicked, and Daily is called all the
    // same: a row's button calls its own room, not the selected one. The flag inside
    // CallConference follows the room's PIN, true for 800 and false for 801.
    view->panel()->joinButton()->click();
    view->rows().at(0)->action()->click();
    EXPECT_EQ(calls->requests, (QList<RecordedCalls::Request>{
                                   {"800", "Board", CallConference{"800", true}, false},
                                   {"801", "Daily", CallConference{"801", false}, false}}));

    // Another room builds a panel of its own; closing it clears the selection.
    QPointer<DesktopRoomPanel> first = view->panel();
    QTest::mouseClick(view->rows().at(2), Qt::LeftButton, {}, QPoint(150, 30));
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->panel());
    // The old panel is held in a QPointer, which turns null when the panel is deleted. A plain
    // pointer could compare equal by chance if the new panel got the same address.
    EXPECT_NE(view->panel(), first.data());
    EXPECT_EQ(view->panel()->hint(), "Anyone in the company joins by calling the room number.");
    view->panel()->closeButton()->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->selectedRoomId());
    EXPECT_EQ(view->panel(), nullptr);

    // A new conference has no room behind it, so the request carries an empty number, no
    // CallConference and true as its last field.
    view->newConferenceButton()->click();
    EXPECT_EQ(calls->requests.last(),
              (RecordedCalls::Request{"", "Conference", std::nullopt, true}));
}

TEST_F(DesktopConferencesViewTest, WithoutThePhoneCallsWaitButSelectionAndCopyWork)
{
    // Set before the view opens, so the buttons have to come up disabled rather than react to a
    // later change.
    setPhone(PhoneStatus::inCall);
    openView(900, "pl");
    ASSERT_TRUE(roomsShown(3));
    EXPECT_FALSE(view->newConferenceButton()->isEnabled());
    for (DesktopRoomRow *row : view->rows())
        EXPECT_FALSE(row->action()->isEnabled());
    QTest::mouseClick(view->rows().at(0), Qt::LeftButton, {}, QPoint(150, 30));
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->panel());
    EXPECT_FALSE(view->panel()->joinButton()->isEnabled());
    EXPECT_FALSE(view->rows().at(0)->action()->isEnabled());
    // The clipboard is shared by the whole process; clearing it keeps a number left by something
    // else from passing the check.
    QGuiApplication::clipboard()->clear();
    view->panel()->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "801");
    // The snack belongs to the overlay layer of the window, so it is looked up there and not under
    // the view.
    PbxSnack *snack = PbxOverlayLayer::of(window.get())->snack();
    ASSERT_TRUE(snack);
    EXPECT_EQ(snack->text(), "Skopiowano numer.");
    EXPECT_TRUE(calls->requests.isEmpty());

    // Once the phone can dial the same rows call; the ad-hoc room is named in Polish.
    setPhone(PhoneStatus::ready);
    // No view is opened again here: the button already on screen has to become enabled from the
    // change of the phone's state.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->newConferenceButton()->isEnabled());
    view->newConferenceButton()->click();
    EXPECT_EQ(calls->requests.last(),
              (RecordedCalls::Request{"", "Konferencja", std::nullopt, true}));
}

TEST_F(DesktopConferencesViewTest, AnEmptyListKeepsTheHeadTheBannerAndTheNote)
{
    history->rooms = QJsonArray{};
    openView();
    // Waits for the note about missing rooms, because an empty row list alone could not be told
    // from an answer still on its way.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return bodyTexts().contains("An administrator has not added any conference rooms yet.");
    }));
    EXPECT_TRUE(view->rows().isEmpty());
    for (const char *text : {"Room", "Name", "Participants", "Access",
                             "A new conference opens your private room. Add colleagues or a "
                             "client during the call with Add. The administrator sets up rooms "
                             "and PINs."})
        EXPECT_TRUE(bodyTexts().contains(QString::fromUtf8(text))) << text;
}

// Only a connection closed without an answer counts as out of reach. A 500 and a well-formed
// answer of the wrong shape both read as a list that could not be read, so the object must not
// pass for an empty list.
TEST_F(DesktopConferencesViewTest, FailuresTellAnUnreachablePbxApartAndTryAgainFetchesAgain)
{
    const struct
    {
        HttpResponse fault;
        const char *text;
    } cases[] = {
        {HttpResponse::ofMode(HttpResponse::Mode::close),
         "The PBX is out of reach. Try again once the connection is back."},
        {HttpResponse::error(500, "boom", "failed"), "Could not read the list."},
        // An object where the list belongs.
        {HttpResponse::json(QJsonObject{{"rooms", QJsonArray{}}}), "Could not read the list."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        history->roomsFault = c.fault;
        // The old window goes before the wait below, otherwise the notice of the previous case
        // could satisfy it.
        window.reset();
        QCoreApplication::processEvents();
        openView();
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            return view->body() && view->body()->findChild<Notice *>();
        }));
        EXPECT_EQ(view->body()->findChild<Notice *>()->text(), QString::fromUtf8(c.text));
    }
    history->roomsFault.reset();
    // Taken after all the failed fetches, with the view of the last case still open, so the
    // difference of one is the request made by "Try again" alone.
    const int before = roomRequests();
    ASSERT_NE(buttonNamed("Try again"), nullptr);
    buttonNamed("Try again")->click();
    ASSERT_TRUE(roomsShown(3));
    EXPECT_EQ(roomRequests(), before + 1);
}
