// The mini call window: status precedence (held, muted, connected, progress), the toggles, the
// muted strip, the ticking clock, the ways back to the main window and the line label.
#include "desktop_frame_fixture.h"

#include "app/desktop/call_window_button.h"
#include "app/desktop/desktop_mini_call.h"
#include "app/desktop/mini_toggle.h"
#include "design/desktop_icon_button.h"
#include "features/phone/phone_number_format.h"

#include <QTest>

using namespace halvestra;
using namespace std::chrono_literals;

// Shows the mini call window in a small host, feeds it phone states and reads back its texts,
// toggles and clock. makeApp() has to come before open(), because the window works on the app's
// container. A test starts from the connected call that talking() returns, changes a few fields
// and passes it to setPhone(), and the window already open has to follow. Durations are exact
// because the clock is the fixture's own, and returns to the main window are counted in mainOpens.
class MiniCallTest : public DesktopFrameTest
{
protected:
    DesktopMiniCall *mini = nullptr;

    void open(const char *language)
    {
        QWidget *w = host(language, QSize(340, 206));
        mini = new DesktopMiniCall(container(), w);
        place(mini);
    }
    // The given time is the point the clock counts from. A state for a call not yet connected has
    // to clear it, since this helper fills it in.
    PhoneState talking(QDateTime connectedAt)
    {
        PhoneState state = PhoneState::withoutCall(PhoneStatus::inCall);
        state.remoteName = QStringLiteral("Jan Kowalski");
        state.remoteNumber = QStringLiteral("+48601234567");
        state.connectedAt = connectedAt;
        return state;
    }
};

TEST_F(MiniCallTest, StatusTogglesAndStripFollowTheCall)
{
    makeApp(true);
    open("en");
    const struct
    {
        PhoneStatus status;
        bool muted, held;
        const char *shown;
        bool dot;
    } rows[] = {
        {PhoneStatus::inCall, false, false, "Connected", true},
        // Held wins over connected, and the dot goes.
        {PhoneStatus::inCall, false, true, "Resume", false},
        // Muted wins over held.
        {PhoneStatus::inCall, true, true, "Connected", false},
        {PhoneStatus::inCall, true, false, "Connected", true},
        {PhoneStatus::calling, false, false, "Calling...", false},
        {PhoneStatus::answering, false, false, "Connecting...", false},
    };
    // One window goes through all rows in turn, so each row also checks that nothing from the one
    // before it remains.
    for (const auto &row : rows) {
        // The start time is set even for the calling and answering rows, so the missing dot there
        // follows from the status and not from a missing time.
        PhoneState state = talking(app->clock->now());
        state.status = row.status;
        state.isMuted = row.muted;
        state.isHeld = row.held;
        setPhone(state);
        SCOPED_TRACE(row.shown);
        EXPECT_EQ(mini->status(), QString::fromUtf8(row.shown));
        EXPECT_EQ(mini->showsConnectedDot(), row.dot);
        EXPECT_EQ(mini->showsMutedStrip(), row.muted);
        // The toggles follow their own flags even where the status text shows only one of them:
        // muted and held together read "Connected", yet the hold toggle is on.
        EXPECT_EQ(mini->muteToggle()->toggled(), row.muted);
        // The tooltip names what a click would do next, hence "Unmute" on a muted call.
        EXPECT_EQ(mini->muteToggle()->toolTip(), row.muted ? "Unmute" : "Mute");
        EXPECT_EQ(mini->holdToggle()->toggled(), row.held);
        EXPECT_EQ(mini->holdToggle()->toolTip(), row.held ? "Resume" : "Hold");
    }
    EXPECT_EQ(mini->title(), QStringLiteral("Jan Kowalski"));
    EXPECT_EQ(mini->numberLine(), formatPhoneNumber(QStringLiteral("+48601234567")));
}

TEST_F(MiniCallTest, TheClockTicks)
{
    makeApp(true);
    open("en");
    // Connected 65 seconds ago, which reads as 01:05.
    setPhone(talking(app->clock->now().addSecs(-65)));
    EXPECT_EQ(mini->clock(), QStringLiteral("01:05"));
    app->clock->advance(1s);
    settle();
    EXPECT_EQ(mini->clock(), QStringLiteral("01:06"));
    // 65 + 1 + 60 = 126 seconds, shown as 02:06, so the seconds carry over into minutes correctly.
    app->clock->advance(60s);
    settle();
    EXPECT_EQ(mini->clock(), QStringLiteral("02:06"));
    PhoneState ringingOut = talking(app->clock->now());
    ringingOut.status = PhoneStatus::calling;
    // A call without a start time shows an empty clock, not 00:00.
    ringingOut.connectedAt.reset();
    setPhone(ringingOut);
    EXPECT_EQ(mini->clock(), QString());
}

TEST_F(MiniCallTest, KeypadTransferAndOpenBringBackTheMainWindow)
{
    makeApp(true);
    open("en");
    setPhone(talking(app->clock->now()));
    EXPECT_EQ(mini->keypadButton()->toolTip(), QStringLiteral("Keypad in the main window"));
    EXPECT_EQ(mini->transferButton()->toolTip(), QStringLiteral("Transfer in the main window"));
    EXPECT_EQ(mini->openMainButton()->toolTip(), QStringLiteral("Open the main window"));
    // The counter runs on through the test, so each click has to add exactly one.
    QTest::mouseClick(mini->keypadButton(), Qt::LeftButton);
    EXPECT_EQ(*mainOpens, 1);
    QTest::mouseClick(mini->transferButton(), Qt::LeftButton);
    EXPECT_EQ(*mainOpens, 2);
    QTest::mouseClick(mini->openMainButton(), Qt::LeftButton);
    EXPECT_EQ(*mainOpens, 3);
    // The call itself is left alone.
    EXPECT_EQ(container().read(phoneControllerProvider)->state().status, PhoneStatus::inCall);
}

TEST_F(MiniCallTest, LineLabelIsTheStoredOwnNumber)
{
    makeApp(true);
    open("en");
    setPhone(talking(app->clock->now()));
    // The label shows the number as stored, without the formatting used for the caller's number
    // line.
    EXPECT_EQ(mini->lineLabel(), "Line " + app->pbx.subscriber.primaryNumber);
    // The call state is left as it is; losing the signed-in subscriber alone has to empty the
    // label.
    app->signOut();
    settle();
    EXPECT_EQ(mini->lineLabel(), QString());
}

TEST_F(MiniCallTest, PicturesMutedAndHeldInBothLanguages)
{
    // Each language gets its own app and window, taken down at the end of the round.
    for (const char *language : {"en", "pl"}) {
        makeApp(true);
        open(language);
        PhoneState state = talking(app->clock->now().addSecs(-83));
        state.isMuted = true;
        setPhone(state);
        if (QByteArray(language) == "pl") {
            EXPECT_EQ(mini->status(), QStringLiteral("Połączono"));
            EXPECT_EQ(mini->endButton()->text(), QStringLiteral("Zakończ"));
            EXPECT_EQ(mini->lineLabel(), "Linia " + app->pbx.subscriber.primaryNumber);
        }
        // The language ends the name, as in "mini-muted-en", so the second round does not
        // overwrite the first picture.
        shoot(QStringLiteral("mini-muted-") + language);
        // Mute has to be cleared first: with both flags set the window would show the muted status
        // instead of the held one.
        state.isMuted = false;
        state.isHeld = true;
        setPhone(state);
        if (QByteArray(language) == "pl") {
            EXPECT_EQ(mini->status(), QStringLiteral("Wznów"));
        }
        shoot(QStringLiteral("mini-held-") + language);
        TearDown();
    }
}
