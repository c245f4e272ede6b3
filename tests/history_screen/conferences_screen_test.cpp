/*
 * Tests the conferences screen: how rooms are worded in two languages, what a tap asks the phone
 * to do, when the controls are locked, and what a failed or empty list shows. Room lists and
 * faults are set on the fake PBX before the screen opens or fetches again, and clicks end up as
 * requests in the fixture's recorder. The results are read from the visible widgets after a wait,
 * because the list comes from the server.
 */
#include "history_screen_fixture.h"

#include "app/screens/conferences/conference_room_row.h"
#include "app/screens/conferences/conferences_screen.h"
#include "app/screens/conferences/new_conference_card.h"
#include "design/pbx_text.h"
#include "features/conferences/conference_room.h"

#include <QJsonArray>

using namespace halvestra;

namespace {

class ConferencesScreenTest : public CallsScreenTest
{
protected:
    ConferencesScreen *screen = nullptr;

    ConferencesScreen *openRooms(const char *language = "en")
    {
        screen = open([this](QWidget *w) { return new ConferencesScreen(*app->container, w); },
                      language);
        return screen;
    }
    // Looked up anew on each call, so that no test holds on to a row across a refresh.
    QList<ConferenceRoomRow *> rooms() const { return visible<ConferenceRoomRow>(); }
    // Counts the requests of the whole test so far, so it is of use only against an earlier count.
    int roomRequests() const
    {
        return int(
            app->pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/conference-rooms")).size());
    }
    QStringList texts() const
    {
        QStringList all;
        for (PbxText *text : visible<PbxText>())
            all.append(text->text());
        return all;
    }
};

} // namespace

TEST_F(ConferencesScreenTest, PinHintAndMarkersOnlyWhenARoomNeedsAPin)
{
    // No room needs a PIN yet; the limits 1 and 5 bring out the singular and the plural wording.
    history->rooms = QJsonArray{FakePbxHistory::room("r1", "Daily", "801", false, 1),
                                FakePbxHistory::room("r2", "Board", "800", false, 5)};
    openRooms();
    ASSERT_TRUE(waitUntil([&] { return rooms().size() == 2; }));
    EXPECT_EQ(rooms()[0]->limitText(), "Up to 1 person");
    EXPECT_EQ(rooms()[1]->limitText(), "Up to 5 people");
    EXPECT_TRUE(visible<ConferencePinMarker>().isEmpty());
    const QString hint =
        "The organizer gives you the room PIN. You enter it on the keypad once connected.";
    EXPECT_FALSE(texts().contains(hint));
    EXPECT_EQ(rooms()[1]->accessibleName(), "Join room: Board, Number 800, up to 5 participants");

    // Only Board's PIN flag changes, and the open screen learns of it through refresh().
    history->rooms = QJsonArray{FakePbxHistory::room("r1", "Daily", "801", false, 1),
                                FakePbxHistory::room("r2", "Board", "800", true, 5)};
    screen->refresh();
    // Waits for the marker and not for two rows, as those were there before the refresh already.
    ASSERT_TRUE(waitUntil([&] { return visible<ConferencePinMarker>().size() == 1; }));
    EXPECT_TRUE(texts().contains(hint));
    EXPECT_EQ(rooms()[1]->accessibleName(),
              "Join room: Board, Number 800, up to 5 participants, Requires a PIN");
    shoot("rooms-pin-en");

    rooms()[1]->click();
    ASSERT_EQ(calls->requests.size(), 1);
    // The conference part carries the number and the PIN flag; the last value says the call is not
    // ad hoc.
    EXPECT_EQ(calls->requests.first(),
              (RecordedCalls::Request{"800", "Board", CallConference{"800", true}, false}));
}

TEST_F(ConferencesScreenTest, PolishLimitsAndTheAdHocName)
{
    history->rooms = QJsonArray{FakePbxHistory::room("r1", "Codzienny", "801", true, 1),
                                FakePbxHistory::room("r2", "Zarząd", "800", false, 5)};
    openRooms("pl");
    ASSERT_TRUE(waitUntil([&] { return rooms().size() == 2; }));
    // Polish needs another form of the noun after 1 than after 5.
    EXPECT_EQ(rooms()[0]->limitText(), "Do 1 osoby");
    EXPECT_EQ(rooms()[1]->limitText(), "Do 5 osób");
    screen->newConferenceCard()->click();
    ASSERT_EQ(calls->requests.size(), 1);
    EXPECT_TRUE(calls->requests.first().adHoc);
    // An ad hoc conference has no room to take a name from, so the localized word is sent.
    EXPECT_EQ(calls->requests.first().name, "Konferencja");
    shoot("rooms-pin-pl");
}

TEST_F(ConferencesScreenTest, EverythingFollowsWhetherThePhoneCanDial)
{
    history->rooms = QJsonArray{FakePbxHistory::room("r1", "Daily", "801", false, 3)};
    setPhone(PhoneStatus::connecting);
    openRooms();
    ASSERT_TRUE(waitUntil([&] { return rooms().size() == 1; }));
    // Connecting leaves the controls usable; it is a call in progress that locks them.
    EXPECT_TRUE(screen->newConferenceCard()->isEnabled());
    EXPECT_TRUE(rooms()[0]->isEnabled());
    setPhone(PhoneStatus::inCall);
    EXPECT_FALSE(screen->newConferenceCard()->isEnabled());
    ASSERT_EQ(rooms().size(), 1);
    EXPECT_FALSE(rooms()[0]->isEnabled());
    screen->newConferenceCard()->click();
    rooms()[0]->click();
    // Neither click on a locked control may reach the recorder.
    EXPECT_TRUE(calls->requests.isEmpty());
    setPhone(PhoneStatus::ready);
    screen->newConferenceCard()->click();
    ASSERT_EQ(calls->requests.size(), 1);
    EXPECT_EQ(calls->requests.first().name, "Conference");
}

TEST_F(ConferencesScreenTest, FailuresEmptyListAndFetchingAgainOnReturn)
{
    // The rooms must come as a bare array, so an object with items is unreadable here, although
    // the call history's pages have just that form.
    history->rooms = QJsonObject{{"items", QJsonArray{}}};
    openRooms();
    ASSERT_TRUE(waitUntil([&] { return texts().contains("Could not read the list."); }));
    // The server now closes the connection, which reads as out of reach and not as a bad answer.
    history->roomsFault = HttpResponse::ofMode(HttpResponse::Mode::close);
    buttonNamed("Try again")->click();
    ASSERT_TRUE(waitUntil([&] {
        return texts().contains("The PBX is out of reach. Try again once the connection is back.");
    }));
    history->roomsFault.reset();
    history->rooms = QJsonArray{};
    window.reset();
    QCoreApplication::processEvents();
    // Counted after the old window is gone, so the one extra request belongs to the new screen: it
    // fetches again and does not reuse the earlier result.
    const int before = roomRequests();
    openRooms();
    ASSERT_TRUE(waitUntil([&] {
        return texts().contains("An administrator has not added any conference rooms yet.");
    }));
    EXPECT_EQ(roomRequests(), before + 1);
}
