// The call screen: what the user sees in every state of the call, in English and Polish, and
// how the screen behaves around its state (keypad, ticks, the target choice).
#include "call_screens_fixture.h"

#include "app/router/app_router.h"
#include "app/screens/call/call_screen.h"
#include "app/screens/call/transfer_screen.h"
#include "app/screens/call/transfer_target_row.h"
#include "design/pbx_avatar.h"
#include "features/contacts/directory_lists.h"
#include "platform/lock_screen/lock_screen_gateway.h"

using namespace halvestra;

namespace {

// Feeds hand-made phone states to the call screen and checks the texts, buttons, named widgets and
// pages that come out. Small builders stack on one another, from a bare caller to a connected call
// to a consultation, and a table pairs such states with what each language must show. Call times
// are offsets from the app's test clock, so the app is made before a state is built, and a test
// moves time by advancing that clock. The later tests look at repaints, platform differences, the
// choice of a transfer target and screenshots.
struct Row
{
    // Printed with each failed check, since one test walks the whole table.
    const char *name;
    // A function rather than a finished state, because the times inside it count back from a
    // moment that the caller passes in.
    std::function<PhoneState(const QDateTime &now)> state;
    // Texts that must be among those on the screen. Further texts do not fail the row.
    QStringList shownEn;
    QStringList shownPl;
    QStringList actionsEn; // the round actions, in order
    QStringList actionsPl;
    // Looked for in the English pass only; an empty list checks nothing.
    QStringList absentEn;
};

// Sets a caller with both name and number and leaves the rest at the defaults of PhoneState. The
// number is stored without spaces, while the screen groups it as 600 100 200.
PhoneState base(PhoneStatus status)
{
    PhoneState s;
    s.status = status;
    s.remoteName = QStringLiteral("Bartek Nowak");
    s.remoteNumber = QStringLiteral("600100200");
    return s;
}

PhoneState connected(const QDateTime &now)
{
    PhoneState s = base(PhoneStatus::inCall);
    // 75 * 60 + 3 is 4503 seconds ago, which the screen shows as 75:03: the minutes run past 59
    // instead of turning into hours.
    s.connectedAt = now.addSecs(-(75 * 60 + 3));
    return s;
}

// Builds on a connected call: the first caller is put on hold while a second person, the transfer
// target, is called or spoken to.
PhoneState consultation(const QDateTime &now, TransferStatus status)
{
    PhoneState s = connected(now);
    s.isHeld = true;
    s.transferStatus = status;
    s.consultationPurpose = ConsultationPurpose::transfer;
    s.transferTarget = QStringLiteral("Ola Kowalska");
    // The consultation has two times of its own. This one, 65 seconds back, gives the 01:05 next
    // to the waiting caller; the connection time below gives the 00:03 of the talk with the
    // target.
    s.consultationStartedAt = now.addSecs(-65);
    // Dialing and completing leave the connection time unset, so their rows expect Calling... or
    // Transferring... in place of a running time.
    if (status == TransferStatus::consulting)
        s.consultationConnectedAt = now.addSecs(-3);
    return s;
}

// The order counts, as the buttons found on the screen are compared with the list as a whole. The
// Polish list below must keep the same order.
const QStringList fullControlsEn{"Mute",     "Sound",      "Keypad",  "Hold",
                                 "Transfer", "Add person", "End call"};
const QStringList fullControlsPl{"Wycisz",  "Dźwięk",      "Klawiatura", "Zawieś",
                                 "Przekaż", "Dodaj osobę", "Zakończ"};

// Each entry follows the field order of Row: name, state, English and Polish texts, English and
// Polish actions, then the English texts that must be missing.
QList<Row> rows()
{
    return {
        {"incoming",
         [](const QDateTime &) { return base(PhoneStatus::incoming); },
         {"Incoming call to number +48 22 100 10 01", "Bartek Nowak", "600 100 200"},
         {"Połączenie przychodzące na numer +48 22 100 10 01", "Bartek Nowak", "600 100 200"},
         {"Decline", "Answer"},
         {"Odrzuć", "Odbierz"},
         {"Connecting...", "End call", "Line +48 22 100 10 01"}},
        {"calling",
         [](const QDateTime &) { return base(PhoneStatus::calling); },
         {"Line +48 22 100 10 01", "Connecting..."},
         {"Linia +48 22 100 10 01", "Łączenie..."},
         {"End call"},
         {"Zakończ"},
         {"Incoming call"}},
        {"answering",
         [](const QDateTime &) { return base(PhoneStatus::answering); },
         {"Answering..."},
         {"Odbieranie..."},
         {"End call"},
         {"Zakończ"},
         {}},
        {"woken call being answered",
         [](const QDateTime &) {
             // The status is still ready here. The answeringWake flag alone has to bring up the
             // same text and the same single button as the answering row above.
             PhoneState s = base(PhoneStatus::ready);
             s.answeringWake = true;
             return s;
         },
         {"Answering..."},
         {"Odbieranie..."},
         {"End call"},
         {"Zakończ"},
         {}},
        {"connected",
         [](const QDateTime &now) { return connected(now); },
         {"Connected, 75:03"},
         {"Połączono, 75:03"},
         fullControlsEn,
         fullControlsPl,
         {"Call on hold", "Microphone muted"}},
        {"adding a person",
         [](const QDateTime &now) {
             // The first call is not held while the new person is being dialled, so its time goes
             // on showing next to the Adding text. Hold stays available, but a second transfer or
             // addition is not offered.
             PhoneState s = connected(now);
             s.transferStatus = TransferStatus::dialing;
             s.consultationPurpose = ConsultationPurpose::conference;
             s.transferTarget = QStringLiteral("Ola Kowalska");
             return s;
         },
         {"Adding Ola Kowalska...", "Cancel", "Connected, 75:03"},
         {"Dodaję: Ola Kowalska...", "Anuluj", "Połączono, 75:03"},
         {"Mute", "Sound", "Keypad", "Hold", "End call"},
         {"Wycisz", "Dźwięk", "Klawiatura", "Zawieś", "Zakończ"},
         {"Transfer", "Add person"}},
        {"merging the added person",
         [](const QDateTime &now) {
             // Same as the row before except for the completing status: once the merge is under
             // way, Cancel must be gone.
             PhoneState s = connected(now);
             s.transferStatus = TransferStatus::completing;
             s.consultationPurpose = ConsultationPurpose::conference;
             s.transferTarget = QStringLiteral("Ola Kowalska");
             return s;
         },
         {"Merging into a conference..."},
         {"Łączenie w konferencję..."},
         {"Mute", "Sound", "Keypad", "Hold", "End call"},
         {"Wycisz", "Dźwięk", "Klawiatura", "Zawieś", "Zakończ"},
         {"Cancel"}},
        {"consultation dialling",
         [](const QDateTime &now) { return consultation(now, TransferStatus::dialing); },
         {"Bartek Nowak is waiting", "On hold, waiting for you", "01:05", "Consultation",
          "Ola Kowalska", "102", "Calling...", "End the consultation and return to the caller"},
         {"Bartek Nowak czeka", "Zawieszony, czeka na Ciebie", "01:05", "Konsultacja",
          "Ola Kowalska", "102", "Dzwonienie...", "Zakończ konsultację i wróć do klienta"},
         {"Mute", "Sound", "Keypad"},
         {"Wycisz", "Dźwięk", "Klawiatura"},
         {"Connect to the client", "End call", "Call on hold"}},
        {"consultation connected",
         [](const QDateTime &now) { return consultation(now, TransferStatus::consulting); },
         {"Connected, 00:03", "Connect to the client",
          "End the consultation and return to the caller"},
         {"Połączono, 00:03", "Połącz z klientem", "Zakończ konsultację i wróć do klienta"},
         {"Mute", "Sound", "Keypad"},
         {"Wycisz", "Dźwięk", "Klawiatura"},
         {"End call"}},
        {"consultation completing",
         [](const QDateTime &now) { return consultation(now, TransferStatus::completing); },
         {"Transferring..."},
         {"Przekazywanie..."},
         {"Mute", "Sound", "Keypad"},
         {"Wycisz", "Dźwięk", "Klawiatura"},
         {"Connect to the client", "End the consultation and return to the caller", "End call"}},
        {"held and muted",
         [](const QDateTime &now) {
             // With both flags set, hold wins: the text Microphone muted must be missing, and the
             // mute can be seen only from the button that reads Muted.
             PhoneState s = connected(now);
             s.isHeld = true;
             s.isMuted = true;
             return s;
         },
         {"Call on hold"},
         {"Rozmowa zawieszona"},
         {"Muted", "Sound", "Keypad", "Resume", "Transfer", "Add person", "End call"},
         {"Wyciszono", "Dźwięk", "Klawiatura", "Wznów", "Przekaż", "Dodaj osobę", "Zakończ"},
         {"Microphone muted"}},
        {"muted",
         [](const QDateTime &now) {
             // The counterpart of the row above: without a hold, the mute gets its text.
             PhoneState s = connected(now);
             s.isMuted = true;
             return s;
         },
         {"Microphone muted"},
         {"Mikrofon wyciszony"},
         {"Muted", "Sound", "Keypad", "Hold", "Transfer", "Add person", "End call"},
         {"Wyciszono", "Dźwięk", "Klawiatura", "Zawieś", "Przekaż", "Dodaj osobę", "Zakończ"},
         {"Call on hold"}},
        {"busy number",
         [](const QDateTime &) {
             // The status stays at calling and the error is set beside it, so End call is still
             // the one action offered.
             PhoneState s = base(PhoneStatus::calling);
             s.error = PhoneError::busy;
             return s;
         },
         {"The number is busy."},
         {"Numer jest zajęty."},
         {"End call"},
         {"Zakończ"},
         {}},
        {"conference room asking for a PIN",
         [](const QDateTime &now) {
             // A conference on an otherwise plain connected call adds the PIN hint and keeps the
             // full controls, among them the keypad that the hint tells the user to open.
             PhoneState s = connected(now);
             s.conference = CallConference{QStringLiteral("*500"), true};
             return s;
         },
         {"When the PBX asks for the PIN, open the keypad, type it and confirm with #."},
         {"Gdy centrala poprosi o PIN, otwórz klawiaturę, wpisz go i zatwierdź znakiem #."},
         fullControlsEn,
         fullControlsPl,
         {}},
    };
}

} // namespace

TEST_F(CallScreensTest, EachStateShowsItsTableRowInBothLanguages)
{
    makeApp();
    // The consultation rows expect the extension 102, which their states do not hold. It comes
    // from the team list, so that list has to be loaded first.
    ASSERT_TRUE(waitForTeam());
    for (const Row &row : rows()) {
        for (const char *language : {"en", "pl"}) {
            const bool en = QByteArray(language) == "en";
            // The state is built again for each language from the current clock, which keeps a
            // time such as 75:03 exact in both passes.
            setPhone(row.state(app->clock->now()));
            open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); }, language);
            const QStringList shown = texts();
            for (const QString &text : en ? row.shownEn : row.shownPl)
                EXPECT_TRUE(shown.contains(text))
                    << row.name << " " << language << ": " << text.toStdString() << " not in "
                    << shown.join(" | ").toStdString();
            // Comparing whole lists catches a missing, an extra and a misplaced button alike.
            EXPECT_EQ(roundActions(), en ? row.actionsEn : row.actionsPl)
                << row.name << " " << language;
            // The absent texts are English, so looking for them on the Polish screen would pass
            // whatever it showed.
            if (en) {
                for (const QString &text : row.absentEn)
                    EXPECT_FALSE(shown.contains(text)) << row.name << ": " << text.toStdString();
            }
        }
    }
}

TEST_F(CallScreensTest, TransferErrorsAreShownWithTheirTexts)
{
    makeApp();
    const QList<std::tuple<TransferError, QString, QString>> cases{
        {TransferError::holdFailed,
         "The call could not be held, so the consultation did not start.",
         "Nie udało się zawiesić rozmowy, więc nie zaczęto konsultacji."},
        {TransferError::transferFailed, "The transfer failed. You are back with the client.",
         "Nie udało się przekazać rozmowy. Wracasz do klienta."},
        {TransferError::addFailed, "Could not add the person.", "Nie udało się dodać osoby."},
        {TransferError::conferenceFailed, "Could not merge into a conference.",
         "Nie udało się połączyć w konferencję."},
    };
    // The error sits on a connected call, and the screen is opened twice over the same state, once
    // per language.
    for (const auto &[error, en, pl] : cases) {
        PhoneState s = connected(app->clock->now());
        s.transferError = error;
        setPhone(s);
        open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); }, "en");
        EXPECT_TRUE(texts().contains(en)) << en.toStdString();
        open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); }, "pl");
        EXPECT_TRUE(texts().contains(pl)) << pl.toStdString();
    }
}

TEST_F(CallScreensTest, CallerLabelAvatarAndNumberLine)
{
    makeApp();
    struct Case
    {
        const char *name;
        // An empty optional stands for a name or number that the call did not bring.
        std::optional<QString> remoteName;
        std::optional<QString> remoteNumber;
        PhoneStatus status;
        QString label;
        // True only for the case with both a name and a number. With the number alone, 600 100 200
        // is already the label and must not appear a second time.
        bool numberLine;
        bool initials;
        // The expected avatarSize(): 104 while the call rings, 88 in the other cases.
        int avatar;
    };
    const QList<Case> cases{
        {"name only", "Bartek Nowak", std::nullopt, PhoneStatus::inCall, "Bartek Nowak", false,
         true, 88},
        {"number only", std::nullopt, "600100200", PhoneStatus::inCall, "600 100 200", false, false,
         88},
        {"neither", std::nullopt, std::nullopt, PhoneStatus::calling, "Unknown number", false,
         false, 88},
        {"both, ringing", "Bartek Nowak", "600100200", PhoneStatus::incoming, "Bartek Nowak", true,
         true, 104},
    };
    for (const Case &c : cases) {
        // Starts from an empty state and not from base(), which would fill in both the name and
        // the number.
        PhoneState s;
        s.status = c.status;
        s.remoteName = c.remoteName;
        s.remoteNumber = c.remoteNumber;
        setPhone(s);
        open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); });
        auto *caller = named<PbxText>("call-caller");
        ASSERT_NE(caller, nullptr) << c.name;
        EXPECT_EQ(caller->text(), c.label) << c.name;
        // A widget that is not on the screen is looked up as null, so its presence is compared
        // with the expected flag.
        EXPECT_EQ(named("call-number") != nullptr, c.numberLine) << c.name;
        auto *avatar = named<PbxAvatar>("call-avatar");
        ASSERT_NE(avatar, nullptr) << c.name;
        EXPECT_EQ(avatar->avatarSize(), c.avatar) << c.name;
        // Ringing shows no status line, no controls and no End call.
        const bool ringing = c.status == PhoneStatus::incoming;
        EXPECT_EQ(named("call-status-line") == nullptr, ringing) << c.name;
        EXPECT_EQ(named("call-end") == nullptr, ringing) << c.name;
    }
}

// Guards against redrawing the whole screen each second: when the clock moves, the status line is
// painted while the caller, the controls and End call are not.
TEST_F(CallScreensTest, ATickRepaintsOnlyTheTimeViews)
{
    makeApp();
    setPhone(connected(app->clock->now()));
    open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); });
    auto *status = named("call-status-line");
    ASSERT_NE(status, nullptr);
    const auto counted = [&](const char *name) { return new PaintCounter(named(name)); };
    PaintCounter *statusPaints = counted("call-status-line");
    PaintCounter *callerPaints = counted("call-caller");
    PaintCounter *controlsPaints = counted("call-controls");
    PaintCounter *endPaints = counted("call-end");
    // Opening the screen paints everything, so those paints are let through and the counters set
    // to zero. What is counted afterwards comes from the tick.
    settle();
    statusPaints->paints = callerPaints->paints = controlsPaints->paints = endPaints->paints = 0;

    app->clock->advance(std::chrono::seconds(1));
    // Waiting for the status line to be painted proves that the tick has arrived. Without that,
    // the zero counts below could pass before anything had happened.
    ASSERT_TRUE(waitUntil([&] { return statusPaints->paints > 0; }));
    // 75:03 plus one second. The accessible name has to keep up with the painted time.
    EXPECT_EQ(status->accessibleName(), QStringLiteral("Connected, 75:04"));
    EXPECT_EQ(callerPaints->paints, 0);
    EXPECT_EQ(controlsPaints->paints, 0);
    EXPECT_EQ(endPaints->paints, 0);
}

TEST_F(CallScreensTest, StatusLineDoesNotRepaintWithoutACallTime)
{
    makeApp();
    // A call still being placed has no connectedAt, so there is no time to show and a tick has
    // nothing to change.
    setPhone(base(PhoneStatus::calling));
    open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); });
    auto *statusPaints = new PaintCounter(named("call-status-line"));
    settle();
    statusPaints->paints = 0;
    app->clock->advance(std::chrono::seconds(3));
    // No event can be waited for when nothing should happen, so the pending work is left to finish
    // before the count is read.
    settle();
    EXPECT_EQ(statusPaints->paints, 0);
}

TEST_F(CallScreensTest, ConsultationTopTicksItsTwoTimes)
{
    makeApp();
    setPhone(consultation(app->clock->now(), TransferStatus::consulting));
    open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); });
    auto *holdTime = named<PbxText>("consultation-hold-time");
    auto *status = named<PbxText>("consultation-status");
    ASSERT_TRUE(holdTime && status);
    EXPECT_EQ(holdTime->text(), QStringLiteral("01:05"));
    // One step moves both times, each from its own start: 65 + 60 = 125 seconds gives 02:05 on
    // hold, and 3 + 60 = 63 seconds gives 01:03 connected.
    app->clock->advance(std::chrono::seconds(60));
    settle();
    EXPECT_EQ(holdTime->text(), QStringLiteral("02:05"));
    EXPECT_EQ(status->text(), QStringLiteral("Connected, 01:03"));
}

TEST_F(CallScreensTest, MinimiseIsOfferedOnPhonesWhilePlacingOrConnected)
{
    struct Case
    {
        AppOs os;
        PhoneStatus status;
        bool offered;
    };
    // The third case shows that being a phone is not enough, as answering offers no minimise
    // button. The fourth shows that a connected call is not enough either, as the desktop has
    // none.
    for (const Case &c : QList<Case>{{AppOs::android, PhoneStatus::calling, true},
                                     {AppOs::android, PhoneStatus::inCall, true},
                                     {AppOs::android, PhoneStatus::answering, false},
                                     {AppOs::macos, PhoneStatus::inCall, false}}) {
        // The platform is set before makeApp(), and a new app is made for each case, so that no
        // case runs with the platform of the one before.
        os = c.os;
        makeApp();
        setPhone(base(c.status));
        open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); });
        EXPECT_EQ(named("call-minimise") != nullptr, c.offered)
            << int(c.os) << " " << int(c.status);
        const QStringList actions = roundActions();
        // The audio button belongs to the controls of a connected call, so its label is checked in
        // that state alone: Speaker on Android, Sound on macOS.
        if (c.status == PhoneStatus::inCall) {
            EXPECT_TRUE(actions.contains(c.os == AppOs::android ? "Speaker" : "Sound"));
        }
    }
}

// On the desktop the target choice is a page of the router, so the result is read from the visible
// location. The phone form, a sheet, is tested separately below.
TEST_F(CallScreensTest, DesktopTransferAndAddPersonPushTheirPages)
{
    makeApp();
    setPhone(connected(app->clock->now()));
    Router *router = container().read(appRouterProvider)->router();
    // Gives the router a page of its own to start from, so that the pushed page has something
    // beneath it when it is popped.
    router->go(QStringLiteral("/history"));
    CallScreen *screen =
        open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); });
    PhoneState failed = connected(app->clock->now());
    // The state changes under the open screen: an error from an earlier transfer must not keep
    // Transfer from opening its page again.
    failed.transferError = TransferError::transferFailed;
    setPhone(failed);
    action("Transfer")->click();
    ASSERT_TRUE(waitUntil([&] { return router->visibleLocation() == u"/call/transfer"; }));
    // Takes the transfer page away first, so the second button also starts from the page
    // underneath.
    router->pop();
    action("Add person")->click();
    ASSERT_TRUE(waitUntil([&] { return router->visibleLocation() == u"/call/add"; }));
    EXPECT_NE(screen, nullptr);
}

TEST_F(CallScreensTest, PhoneTransferOpensTheSheetForEachPurpose)
{
    os = AppOs::android;
    makeApp();
    setPhone(connected(app->clock->now()));
    for (const auto &[label, purpose] : QList<std::pair<QString, ConsultationPurpose>>{
             {"Transfer", ConsultationPurpose::transfer},
             {"Add person", ConsultationPurpose::conference}}) {
        // The screen is opened afresh for each purpose, so both buttons are tried from the same
        // starting point.
        open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); });
        action(label)->click();
        TransferScreen *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The sheet appears some time after the click, so it is searched for repeatedly, and
            // the pointer is kept for the checks that follow.
            sheet = window->findChild<TransferScreen *>();
            return sheet != nullptr;
        }));
        EXPECT_TRUE(sheet->asSheet());
        EXPECT_EQ(sheet->purpose(), purpose);
        // The sheet lies over the current page: unlike on the desktop, the router's location must
        // not move to a /call/ path.
        EXPECT_EQ(
            container().read(appRouterProvider)->router()->visibleLocation().startsWith(u"/call/"),
            false);
        // The rows fill in after the sheet is there. At least one is awaited so that the
        // screenshot shows targets.
        ASSERT_TRUE(waitUntil([&] { return window->findChild<TransferTargetRow *>(); }));
        shoot(purpose == ConsultationPurpose::transfer ? "transfer-sheet" : "adding-sheet");
    }
}

namespace {

// Turns down each request to unlock and counts it, so a test can tell a refusal from a question
// that was never asked.
class RefusingLockScreen final : public LockScreenGateway
{
public:
    // Completes at once and ignores its argument; the co_return is what makes the empty body a
    // coroutine.
    QCoro::Task<void> showOverLockScreen(bool) override { co_return; }
    QCoro::Task<bool> askToUnlock() override
    {
        // Counted before the answer is returned, so whoever receives false can already see the
        // request in the count.
        ++asked;
        co_return false;
    }
    int asked = 0;
};

} // namespace

TEST_F(CallScreensTest, ALockedPhoneOpensNoTargetChoiceAndKeepsTheError)
{
    os = AppOs::android;
    auto lock = std::make_shared<RefusingLockScreen>();
    // The override puts the refusing gateway in place of the usual one. The test keeps its own
    // shared pointer to read the count later.
    makeApp(false, defaultTeam(), {lockScreenGatewayProvider.overrideWithValue(lock)});
    PhoneState s = connected(app->clock->now());
    s.transferError = TransferError::addFailed;
    setPhone(s);
    open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); });
    action("Transfer")->click();
    // The request has to be seen first, because right after the click there would be no sheet in
    // any case. Settling then gives a wrongly opened sheet the time to appear.
    ASSERT_TRUE(waitUntil([&] { return lock->asked == 1; }));
    settle();
    EXPECT_EQ(window->findChild<TransferScreen *>(), nullptr);
    // As the target choice never opened, the user has not moved on from the earlier failure, and
    // its error has to stay in the state.
    EXPECT_EQ(phone()->state().transferError, TransferError::addFailed);
}

TEST_F(CallScreensTest, Screenshots)
{
    makeApp();
    // The consultation picture shows the target's extension, which needs the loaded team.
    ASSERT_TRUE(waitForTeam());
    const QList<std::pair<QString, PhoneState>> shots{
        {"incoming-call", base(PhoneStatus::incoming)},
        {"in-call", connected(app->clock->now())},
        {"consultation", consultation(app->clock->now(), TransferStatus::consulting)},
        {"adding",
         [&] {
             PhoneState s = connected(app->clock->now());
             s.transferStatus = TransferStatus::dialing;
             s.consultationPurpose = ConsultationPurpose::conference;
             s.transferTarget = QStringLiteral("Ola Kowalska");
             return s;
         }()},
    };
    // The name of each entry is also the name given to its screenshot.
    for (const auto &[name, state] : shots) {
        setPhone(state);
        open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); });
        shoot(name);
    }
    setPhone(connected(app->clock->now()));
    open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); }, "pl");
    // The screen is open in Polish, so the keypad button is found by its Polish label.
    action("Klawiatura")->click();
    settle();
    shoot("keypad-open-pl");
}
