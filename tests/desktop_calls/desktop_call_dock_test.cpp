/*
 * Drives the desktop call dock and the panels opened from it, and checks what they show and do for
 * a given phone state. Most tests build the app with makeDesktop, push a PhoneState with setPhone,
 * open the dock and look widgets up by object name; settle has to run after a state change so that
 * the lookups see the rebuilt widgets. The panel test with the real phone instead goes online,
 * rings from the scripted engine and reads back the tones and transfers the engine recorded.
 * Elapsed time and panel placement are plain functions, tested without an app.
 */
#include "desktop_calls_fixture.h"

#include "app/desktop/desktop_call_dock.h"
#include "app/desktop/desktop_call_panel.h"
#include "app/desktop/desktop_dock_control.h"
#include "app/desktop/desktop_keypad_panel.h"
#include "app/desktop/desktop_transfer_panel.h"
#include "app/screens/call/call_glyphs.h"
#include "app/screens/call/keypad.h"
#include "app/screens/call/live_call_status.h"
#include "app/screens/call/transfer_target_row.h"
#include "features/phone/elapsed_time.h"

#include <QKeyEvent>

using namespace halvestra;

namespace {

// Does not set connectedAt. A test that shows a connected call fills it in itself.
PhoneState callState(PhoneStatus status)
{
    PhoneState s = PhoneState::withoutCall(status);
    s.remoteName = QStringLiteral("Ola Kowalska");
    s.remoteNumber = QStringLiteral("102");
    return s;
}

// Ola Kowalska waits on hold while the user consults Bartek Nowak.
PhoneState consultingState()
{
    PhoneState s = callState(PhoneStatus::inCall);
    // The status stays inCall during a consultation; transferStatus alone tells it from an
    // ordinary call.
    s.transferStatus = TransferStatus::consulting;
    s.transferTarget = QStringLiteral("Bartek Nowak");
    return s;
}

} // namespace

class DesktopCallDockTest : public DesktopCallsTest
{
protected:
    DesktopCallDock *dock = nullptr;
    // Needs makeDesktop first, because the dock is built from container(). The state set before
    // this call decides which body the dock starts with. Calling it again replaces the dock
    // pointer, so widgets found through the earlier dock must be looked up anew.
    void openDock(const char *language = "en")
    {
        dock =
            open<DesktopCallDock>([&](QWidget *w) { return new DesktopCallDock(container(), w); },
                                  language, QSize(380, 420));
        // The panels open over a window of the wide layout's size.
        window->resize(1000, 760);
        // Placed by hand at the wide layout's spot: the right edge is 16 + 380 = 396, so a panel
        // beginning at 416 leaves a gap of 20, and the bottom edge is 320 + 420 = 740 in a window
        // 760 high.
        dock->setGeometry(QRect(16, 320, 380, 420));
        settle();
    }
    // Gives null when the dock has no control of that name or it is of another type. Callers use
    // the result unchecked, so the name has to be one the dock knows.
    DesktopDockControl *control(const char *name) const
    {
        return qobject_cast<DesktopDockControl *>(dock->control(QString::fromLatin1(name)));
    }
};

TEST(DesktopElapsed, ClampsBothWays)
{
    const QDateTime from = QDateTime::fromSecsSinceEpoch(1000000, Qt::UTC);
    EXPECT_EQ(desktopElapsed(from, from.addSecs(65)), QStringLiteral("01:05"));
    // An end before the start, as after a clock change, counts as zero instead of giving a
    // negative time.
    EXPECT_EQ(desktopElapsed(from, from.addSecs(-30)), QStringLiteral("00:00"));
    // 360000 s is exactly 6000 minutes, one second past the longest time shown, so it is cut to
    // 5999:59.
    EXPECT_EQ(desktopElapsed(from, from.addSecs(360000)), QStringLiteral("5999:59"));
    // Minutes are not carried into hours: 6000 s is 100 minutes, and the minute field grows to
    // three digits.
    EXPECT_EQ(desktopElapsed(from, from.addSecs(6000)), QStringLiteral("100:00"));
}

TEST(DesktopCallPanelGeometry, BesideTheWideDockFrom860Pixels)
{
    // One pixel below the limit the panel takes the dock's own left edge, 16. The top follows from
    // the height: 700 - 500 - 16 = 184, which keeps 16 free below.
    EXPECT_EQ(desktopCallPanelGeometry(QSize(859, 700), 500), QRect(16, 184, 380, 500));
    // From 860 on the panel stands right of the dock: 16 + 380 + 20 = 416. The width and the top
    // do not change.
    EXPECT_EQ(desktopCallPanelGeometry(QSize(860, 700), 500), QRect(416, 184, 380, 500));
    // At most the height less 32.
    EXPECT_EQ(desktopCallPanelGeometry(QSize(860, 400), 500), QRect(416, 16, 380, 368));
}

TEST_F(DesktopCallDockTest, BodiesFollowThePhone)
{
    makeDesktop();
    // Set before the dock opens, so the first body built is already the incoming one.
    setPhone(PhoneState::withoutCall(PhoneStatus::incoming));
    openDock();
    EXPECT_EQ(dock->body(), DesktopCallDock::Body::incoming);
    EXPECT_EQ(dock->objectName(), QStringLiteral("desktop-call-dock"));
    EXPECT_EQ(dock->accessibleName(), QStringLiteral("Call in progress"));
    // Neither name nor number: "Unknown number" and no subtitle.
    EXPECT_TRUE(texts().contains(QStringLiteral("Unknown number")));
    // The subtitle widget must be absent, not just empty.
    EXPECT_EQ(named("dock-subtitle"), nullptr);
    EXPECT_NE(named("dock-answer"), nullptr);
    EXPECT_NE(named("dock-decline"), nullptr);
    // A ringing call is ended with Decline, so the ordinary end button must not stand beside it.
    EXPECT_EQ(named("dock-end-call"), nullptr);
    setPhone(callState(PhoneStatus::incoming));
    settle();
    shootCalls(QStringLiteral("dock-ringing-en"));

    // Goes straight from ringing to consulting. The dock has to build its body from the current
    // state alone, without having seen the steps between.
    setPhone(consultingState());
    settle();
    EXPECT_EQ(dock->body(), DesktopCallDock::Body::consultation);
    EXPECT_TRUE(texts().contains(QStringLiteral("You are talking, the client cannot hear you")));
    EXPECT_TRUE(texts().contains(QStringLiteral("Ola Kowalska, call on hold")));
    // The waiting clock starts at zero when the body is first shown.
    EXPECT_EQ(named<PbxText>("dock-waiting-clock")->text(), QStringLiteral("00:00"));
    EXPECT_NE(named("dock-connect-client"), nullptr);
    EXPECT_NE(named("dock-back-to-client"), nullptr);
    // During a consultation the ways on are connecting the client or going back to them; there is
    // no plain end button.
    EXPECT_EQ(named("dock-end-call"), nullptr);
    shootCalls(QStringLiteral("dock-consulting-en"));

    PhoneState completing = consultingState();
    // Once the transfer is completing there is nothing left to choose, so both buttons must go
    // while the progress text appears.
    completing.transferStatus = TransferStatus::completing;
    setPhone(completing);
    settle();
    EXPECT_TRUE(texts().contains(QStringLiteral("Transferring...")));
    EXPECT_EQ(named("dock-connect-client"), nullptr);
    EXPECT_EQ(named("dock-back-to-client"), nullptr);
}

TEST_F(DesktopCallDockTest, ControlsWhileCallingHeldMutedAndAdding)
{
    makeDesktop();
    setPhone(callState(PhoneStatus::calling));
    openDock();
    EXPECT_EQ(dock->body(), DesktopCallDock::Body::call);
    // Nobody has answered yet, so there is no call to mute, hold, transfer or send tones to. The
    // sound control and the end button must still work.
    for (const char *name : {"mute", "keypad", "hold", "transfer", "add"})
        EXPECT_FALSE(control(name)->isEnabled()) << name;
    EXPECT_TRUE(control("sound")->isEnabled());
    EXPECT_TRUE(named("dock-end-call")->isEnabled());
    EXPECT_EQ(named<LiveCallStatusText>("dock-status")->text(), QStringLiteral("Calling..."));

    PhoneState held = callState(PhoneStatus::inCall);
    // A held call keeps its connection time, so this checks that the hold text wins over the
    // connected one.
    held.connectedAt = QDateTime::currentDateTime();
    held.isHeld = true;
    held.isMuted = true;
    setPhone(held);
    settle();
    EXPECT_EQ(named<LiveCallStatusText>("dock-status")->text(), QStringLiteral("Call on hold"));
    // live() is what tells a running call from a held one, and the same widget must turn it on
    // again in the next state.
    EXPECT_FALSE(named<LiveCallStatusText>("dock-status")->live());
    // The same symbols as the call screen: muted shows the crossed microphone, held shows play.
    EXPECT_EQ(control("mute")->glyph(), call_glyph::micOff);
    EXPECT_EQ(control("hold")->glyph(), call_glyph::play);
    EXPECT_EQ(control("hold")->text(), QStringLiteral("Resume"));
    // toggled() and Qt's own isChecked() are checked separately, because the two have to agree.
    EXPECT_TRUE(control("hold")->toggled());
    EXPECT_TRUE(control("hold")->isChecked());
    EXPECT_EQ(control("mute")->text(), QStringLiteral("Muted"));
    // The visible text gives the state, "Muted", while the accessible name gives what a press will
    // do.
    EXPECT_EQ(control("mute")->accessibleName(), QStringLiteral("Unmute"));
    EXPECT_TRUE(texts().contains(QStringLiteral("Muted, the other side cannot hear you")));
    // The keypad control opens a panel instead of switching something on the call. Its open state
    // is told by selected(), not by a check mark.
    EXPECT_FALSE(control("keypad")->isCheckable());

    PhoneState adding = callState(PhoneStatus::inCall);
    adding.connectedAt = QDateTime::currentDateTime();
    adding.transferStatus = TransferStatus::dialing;
    // The purpose is what makes this dialing an added person and not a transfer: the texts speak
    // of adding and the cancel button is the one for adding.
    adding.consultationPurpose = ConsultationPurpose::conference;
    adding.transferTarget = QStringLiteral("Bartek");
    setPhone(adding);
    settle();
    EXPECT_EQ(named<LiveCallStatusText>("dock-status")->text(), QStringLiteral("Connected"));
    EXPECT_TRUE(named<LiveCallStatusText>("dock-status")->live());
    // The state was built afresh, so isHeld and isMuted are off again and both symbols must return
    // to their normal form.
    EXPECT_EQ(control("mute")->glyph(), lucide::mic);
    EXPECT_EQ(control("hold")->glyph(), call_glyph::pause);
    // A second transfer or addition cannot begin while one is under way, though the current call
    // can still be muted.
    EXPECT_FALSE(control("transfer")->isEnabled());
    EXPECT_FALSE(control("add")->isEnabled());
    EXPECT_TRUE(control("mute")->isEnabled());
    EXPECT_TRUE(texts().contains(QStringLiteral("Adding Bartek...")));
    EXPECT_NE(named("dock-cancel-adding"), nullptr);
    // While the calls are being merged the addition can no longer be cancelled, so the button has
    // to disappear with the change of text.
    adding.transferStatus = TransferStatus::completing;
    setPhone(adding);
    settle();
    EXPECT_TRUE(texts().contains(QStringLiteral("Merging into a conference...")));
    EXPECT_EQ(named("dock-cancel-adding"), nullptr);
}

TEST_F(DesktopCallDockTest, PanelsOpenClearTheErrorAndCloseWithEscape)
{
    // Uses the real phone controller, since the tones, the refused hold and the transfer must
    // travel from the dock to the engine. The order is fixed: go online, ring, answer, and only
    // then confirm the call.
    makeDesktop(true);
    goOnline();
    ASSERT_TRUE(waitForTeam());
    ringFromEngine(QStringLiteral("c-1"), QStringLiteral("Ola Kowalska"), QStringLiteral("102"));
    openDock();
    qobject_cast<QAbstractButton *>(named("dock-answer"))->click();
    // Waits for the engine to receive the answer before confirming, so the confirmation cannot
    // overtake it.
    ASSERT_TRUE(waitUntil([&] { return engine->answered.size() == 1; }));
    engine->sendCallConfirmed(QStringLiteral("c-1"));
    ASSERT_TRUE(waitUntil([&] { return phone()->state().status == PhoneStatus::inCall; }));
    settle();
    shootCalls(QStringLiteral("dock-in-call-en"));

    // A refused hold leaves the error line; opening a panel clears it.
    engine->holdResult = false;
    // Consulting somebody first puts the current call on hold. With holdResult false that step
    // fails, and transferError is set.
    phone()->beginConsultation(QStringLiteral("202"), QStringLiteral("Bartek Nowak"));
    ASSERT_TRUE(waitUntil([&] { return phone()->state().transferError.has_value(); }));
    settle();
    EXPECT_NE(named("dock-transfer-error"), nullptr);
    control("keypad")->click();
    ASSERT_TRUE(waitUntil([&] { return named("desktop-keypad-panel") != nullptr; }));
    EXPECT_FALSE(phone()->state().transferError.has_value());
    EXPECT_EQ(dock->openPanel(), DesktopDockPanel::keypad);
    EXPECT_TRUE(control("keypad")->selected());
    // The window is 1000 wide, above the 860 limit, so the panel stands beside the dock at 416.
    EXPECT_EQ(named("desktop-call-panel-card")->geometry().left(), 416);

    auto *keypad = named<DesktopKeypadPanel>("desktop-keypad-panel");
    // Each key press does two things: it adds the character to the display and sends a tone to the
    // engine for the current call.
    keypad->keypad()->key(QStringLiteral("5"))->click();
    keypad->keypad()->key(QStringLiteral("#"))->click();
    EXPECT_EQ(keypad->display(), QStringLiteral("5#"));
    // Asserted rather than expected, because at(0) below would fail hard on an empty list.
    ASSERT_EQ(engine->dtmf.size(), 2);
    EXPECT_EQ(engine->dtmf.at(0), std::make_pair(QStringLiteral("c-1"), QStringLiteral("5")));
    shootCalls(QStringLiteral("keypad-panel-en"));

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the panel, so the result does not depend on which widget has the focus.
    QCoreApplication::sendEvent(named("desktop-call-panel"), &escape);
    // Both have to happen: the widget goes away and the dock forgets which panel was open.
    ASSERT_TRUE(
        waitUntil([&] { return named("desktop-call-panel") == nullptr && !dock->openPanel(); }));
    EXPECT_FALSE(control("keypad")->selected());

    // The transfer panel: every colleague but the user; a busy colleague blocks Transfer now.
    control("transfer")->click();
    ASSERT_TRUE(waitUntil([&] { return named("desktop-transfer-panel") != nullptr; }));
    auto *panel = named<DesktopTransferPanel>("desktop-transfer-panel");
    shootCalls(QStringLiteral("transfer-panel-en"));
    QStringList rows;
    for (auto *row : panel->list()->findChildren<TransferTargetRow *>())
        rows.append(row->content()->accessibleName());
    // The order is compared as well as the names. The caller is listed too, although the row
    // cannot be chosen.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Ola Kowalska"), QStringLiteral("Piotr Zieliński"),
                                 QStringLiteral("Bartek Nowak")}));
    // Ola is the other party: dimmed and not to be chosen.
    EXPECT_FALSE(panel->list()->findChildren<TransferTargetRow *>().first()->isEnabled() &&
                 panel->list()->findChildren<TransferTargetRow *>().first()->isCheckable());
    // No row has been picked yet, so there is nobody to call.
    EXPECT_FALSE(panel->firstButton()->isEnabled());
    // Upper case on purpose: the search must find "Piotr" regardless of case.
    panel->setQuery(QStringLiteral("PIOTR"));
    settle();
    // Looked up again after the query changed, since the rows found earlier may no longer be
    // there.
    auto found = panel->list()->findChildren<TransferTargetRow *>();
    ASSERT_EQ(found.size(), 1);
    found.first()->click();
    settle();
    EXPECT_TRUE(panel->firstButton()->isEnabled());
    // A busy colleague can be consulted first but not given the call directly, so only one of the
    // two buttons is off and a text says why.
    EXPECT_FALSE(panel->transferNowButton()->isEnabled());
    EXPECT_TRUE(texts().contains(
        QStringLiteral("This number is on a call. Announce the call first to transfer it.")));

    // A typed number: digits, *, # and + only, and not the caller's own number.
    struct Row
    {
        const char *query;
        bool numberRow;
    };
    // "+48 22" fails for its space, "12a" for its letter and "102" because it is the caller's
    // number. "555" has to stay last: its row is still on show after the loop and is the one
    // clicked next.
    for (const Row row : {Row{"+48 22", false}, Row{"*72#", true}, Row{"102", false},
                          Row{"12a", false}, Row{"555", true}}) {
        panel->setQuery(QString::fromLatin1(row.query));
        settle();
        EXPECT_EQ(panel->list()->findChild<QWidget *>(QStringLiteral("transfer-number-row")) !=
                      nullptr,
                  row.numberRow)
            << row.query;
    }
    panel->list()->findChild<TransferTargetRow *>(QStringLiteral("transfer-number-row"))->click();
    settle();
    EXPECT_EQ(panel->selectedNumber(), QStringLiteral("555"));
    EXPECT_TRUE(panel->transferNowButton()->isEnabled());
    panel->transferNowButton()->click();
    ASSERT_TRUE(waitUntil([&] { return engine->transfers.size() == 1; }));
    EXPECT_EQ(engine->transfers.first().target, QStringLiteral("555"));
    // A direct transfer has no consultation call to take the place of, so this stays empty.
    EXPECT_FALSE(engine->transfers.first().replacesCallId.has_value());
    // The panel closes by itself once the transfer has been handed over; nothing here closes it.
    ASSERT_TRUE(waitUntil([&] { return named("desktop-call-panel") == nullptr; }));
}

TEST_F(DesktopCallDockTest, AddPersonPanelAndPolishTexts)
{
    makeDesktop();
    // The colleagues must be loaded before the panel opens, as it lists them.
    ASSERT_TRUE(waitForTeam());
    PhoneState call = callState(PhoneStatus::inCall);
    call.connectedAt = QDateTime::currentDateTime();
    setPhone(call);
    openDock("pl");
    EXPECT_EQ(named<LiveCallStatusText>("dock-status")->text(), QStringLiteral("Połączono"));
    EXPECT_EQ(named("dock-end-call")->accessibleName(), QStringLiteral("Zakończ"));
    shootCalls(QStringLiteral("dock-in-call-pl"));
    control("add")->click();
    ASSERT_TRUE(waitUntil([&] { return named("desktop-transfer-panel") != nullptr; }));
    auto *panel = named<DesktopTransferPanel>("desktop-transfer-panel");
    // The same panel serves for adding a person, but then it has no direct transfer, so this
    // button is not created at all.
    EXPECT_EQ(panel->transferNowButton(), nullptr);
    EXPECT_TRUE(texts().contains(QStringLiteral("Zadzwoń i dodaj")));
    EXPECT_TRUE(texts().contains(QStringLiteral("Dodaj osobę do rozmowy")));
    shootCalls(QStringLiteral("add-panel-pl"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(named("desktop-call-panel"), &escape);
    ASSERT_TRUE(waitUntil([&] { return named("desktop-call-panel") == nullptr; }));
}

TEST_F(DesktopCallDockTest, PolishDockAndPanels)
{
    makeDesktop();
    ASSERT_TRUE(waitForTeam());
    setPhone(callState(PhoneStatus::incoming));
    openDock("pl");
    EXPECT_EQ(dock->accessibleName(), QStringLiteral("Rozmowa w toku"));
    EXPECT_EQ(qobject_cast<QAbstractButton *>(named("dock-answer"))->text(),
              QStringLiteral("Odbierz"));
    EXPECT_EQ(qobject_cast<QAbstractButton *>(named("dock-decline"))->text(),
              QStringLiteral("Odrzuć"));
    shootCalls(QStringLiteral("dock-ringing-pl"));

    // The dock opened for the ringing call stays open and must swap its body in place, still in
    // Polish.
    setPhone(consultingState());
    settle();
    EXPECT_EQ(dock->body(), DesktopCallDock::Body::consultation);
    EXPECT_TRUE(texts().contains(QStringLiteral("Rozmawiacie, klient Was nie słyszy")));
    EXPECT_TRUE(texts().contains(QStringLiteral("Ola Kowalska, rozmowa zawieszona")));
    EXPECT_EQ(qobject_cast<QAbstractButton *>(named("dock-connect-client"))->text(),
              QStringLiteral("Połącz z klientem"));
    shootCalls(QStringLiteral("dock-consulting-pl"));

    // Starts from a fresh state, so nothing of the consultation is left and the dock shows its
    // ordinary controls again.
    PhoneState call = callState(PhoneStatus::inCall);
    call.connectedAt = QDateTime::currentDateTime();
    setPhone(call);
    settle();
    control("keypad")->click();
    ASSERT_TRUE(waitUntil([&] { return named("desktop-keypad-panel") != nullptr; }));
    shootCalls(QStringLiteral("keypad-panel-pl"));
    // Makes a new key event for each use, because delivering an event changes its accepted flag.
    // Returns false when the panel has not gone in time, which the callers assert on.
    const auto closePanel = [&] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(named("desktop-call-panel"), &escape);
        return waitUntil([&] { return named("desktop-call-panel") == nullptr; });
    };
    // Both panels use the object name desktop-call-panel, so the keypad has to be gone before the
    // transfer panel opens.
    ASSERT_TRUE(closePanel());
    control("transfer")->click();
    ASSERT_TRUE(waitUntil([&] { return named("desktop-transfer-panel") != nullptr; }));
    EXPECT_TRUE(texts().contains(QStringLiteral("Przekaż rozmowę")));
    EXPECT_TRUE(texts().contains(QStringLiteral("Najpierw porozmawiaj")));
    shootCalls(QStringLiteral("transfer-panel-pl"));
    ASSERT_TRUE(closePanel());
}

TEST_F(DesktopCallDockTest, ConnectedStatusIsWholeAfterABrandSuccessDotInBothLanguages)
{
    makeDesktop();
    PhoneState call = callState(PhoneStatus::inCall);
    // Long enough to compete with the status for the width of the row.
    call.remoteName = QStringLiteral("Grzegorz Brzęczyszczykiewicz-Nowakowski");
    call.connectedAt = QDateTime::currentDateTime();
    setPhone(call);
    for (const char *language : {"en", "pl"}) {
        SCOPED_TRACE(language);
        // Opens a new dock for each language, since the status text, and with it the width it
        // needs, differs.
        openDock(language);
        auto *status = named<LiveCallStatusText>("dock-status");
        ASSERT_NE(status, nullptr);
        // A long name gives way; the status keeps the width its dot and text need.
        EXPECT_GE(status->width(), status->sizeHint().width());
        // The right end of the status, in dock coordinates, must keep the 16 px padding: at most
        // 380 - 16 = 364.
        EXPECT_LE(status->mapTo(dock, QPoint(status->width(), 0)).x(), dock->width() - 16);
        // The status is right-aligned: its dot's middle is 4 px in from where its text block
        // starts.
        const int start = status->width() - status->sizeHint().width();
        // Spare width lies left of the content because of the right alignment. With a width of 120
        // and a hint of 100, the content starts at 20 and the dot's middle is at 24, halfway down.
        const QPoint dot = status->mapTo(dock, QPoint(start + 4, status->height() / 2));
        // Reads the drawn pixel, so the colour is checked as painted. The point is in widget
        // coordinates, which match image pixels only at a device pixel ratio of 1.
        EXPECT_EQ(dock->grab().toImage().pixelColor(dot), pbxColorsOf(dock).brandSuccess);
        shootCalls(QStringLiteral("dock-status-long-name-") + QLatin1String(language));
    }
}
