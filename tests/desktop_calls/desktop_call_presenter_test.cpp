/*
 * Checks how the call presenter turns phone states, window events and notice buttons into ringing,
 * notices and window modes. Each test builds the app with makeDesktop and reads presenter() before
 * the phone or window changes, so that the presenter is there to react. The results are read from
 * the fakes: the system keeps the notices, the ringtone counts its starts and the window lists the
 * requests made of it in order. Since the presenter works asynchronously, tests wait for an
 * expected change and use settle where nothing should happen.
 */
#include "desktop_calls_fixture.h"

#include "features/desktop/desktop_notice.h"
#include "l10n/locale_controller.h"

using namespace halvestra;

namespace {

// A typed empty list, for asserting that the window was asked for nothing.
const QStringList noCalls;

} // namespace

TEST_F(DesktopCallsTest, AFocusedWindowRingsAndNoticesButStaysNormal)
{
    makeDesktop();
    // The language is chosen before the ring, because the notice gets its texts when it is made.
    runSync(container().read(localeControllerProvider)->select(QStringLiteral("en")));
    presenter();
    setPhone(ringing(QStringLiteral("Ola Kowalska"), QStringLiteral("+48221001001")));
    ASSERT_TRUE(waitUntil([&] { return system->notices.size() == 1; }));
    EXPECT_EQ(ring->starts, 1);
    EXPECT_EQ(system->attention, QList<bool>{true});
    const DesktopNotice notice = system->notices.first();
    // The id is numbered by the presenter and is not the engine's call id.
    EXPECT_EQ(notice.id, QStringLiteral("call-1"));
    EXPECT_EQ(notice.kind, DesktopNoticeKind::call);
    EXPECT_EQ(notice.title, QStringLiteral("Incoming call"));
    // Only the name and the separator are compared; the number that follows may be written in
    // another form than the one passed in.
    EXPECT_TRUE(notice.body.startsWith(QStringLiteral("Ola Kowalska, ")));
    EXPECT_EQ(notice.answer, QStringLiteral("Answer"));
    EXPECT_EQ(notice.decline, QStringLiteral("Decline"));
    EXPECT_FALSE(notice.silent);
    settle();
    EXPECT_EQ(mode(), DesktopWindowMode::normal);
    EXPECT_FALSE(presenter()->hiddenBeforeRing());

    // The caller gives up. The ring must stop, the request for attention must be taken back and
    // the notice must be closed under the id it was shown with.
    setPhone(PhoneState::withoutCall(PhoneStatus::ready));
    settle();
    EXPECT_FALSE(ring->ringing);
    EXPECT_EQ(system->attention, (QList<bool>{true, false}));
    EXPECT_EQ(system->closed, QStringList{QStringLiteral("call-1")});
    // Covers the whole call: with the window in front, neither the ring nor its end may move,
    // shrink or raise it.
    EXPECT_EQ(desktopWindow->calls, noCalls);
}

TEST_F(DesktopCallsTest, NoticeBodiesByWhatTheCallerGives)
{
    makeDesktop();
    presenter();
    struct Row
    {
        std::optional<QString> name;
        std::optional<QString> number;
        const char *language;
        QString body;
    };
    const QList<Row> rows{
        {QStringLiteral("Ola"), std::nullopt, "en", QStringLiteral("Ola")},
        {std::nullopt, std::nullopt, "en", QStringLiteral("Unknown number")},
        {std::nullopt, std::nullopt, "pl", QStringLiteral("Nieznany numer")},
        // Any other language gives the Polish texts.
        {std::nullopt, std::nullopt, "de", QStringLiteral("Nieznany numer")},
    };
    // Counts the calls so far and gives both the number of notices and the newest id: after the
    // third row there are 3 notices and the last is "call-3".
    int expectedId = 0;
    for (const Row &row : rows) {
        runSync(
            container().read(localeControllerProvider)->select(QString::fromLatin1(row.language)));
        setPhone(ringing(row.name, row.number));
        ++expectedId;
        ASSERT_TRUE(waitUntil([&] { return system->notices.size() == expectedId; }));
        EXPECT_EQ(system->notices.last().body, row.body) << row.language;
        EXPECT_EQ(system->notices.last().id, QStringLiteral("call-%1").arg(expectedId));
        // Ends this call, so the next row rings as a new one with its own notice.
        setPhone(PhoneState::withoutCall(PhoneStatus::ready));
        settle();
    }
    // Indexes 2 and 3 are the "pl" and "de" rows, in the order of the list above.
    EXPECT_EQ(system->notices.at(2).title, QStringLiteral("Połączenie przychodzące"));
    EXPECT_EQ(system->notices.at(3).answer, QStringLiteral("Odbierz"));
    // A caller without a name: the phone keeps the number as the name, so it shows twice.
    runSync(container().read(localeControllerProvider)->select(QStringLiteral("en")));
    setPhone(ringing(QStringLiteral("+48221001001"), QStringLiteral("+48221001001")));
    // Four rows came before, so this is the fifth notice.
    ASSERT_TRUE(waitUntil([&] { return system->notices.size() == 5; }));
    EXPECT_TRUE(system->notices.last().body.startsWith(QStringLiteral("+48221001001, ")));
}

TEST_F(DesktopCallsTest, AHiddenWindowBecomesTheIncomingCardAndHidesAgainWhenTheCallerGivesUp)
{
    makeDesktop();
    // Set before the ring, since the presenter has to learn how it found the window at that
    // moment.
    desktopWindow->visible = false;
    desktopWindow->focused = false;
    presenter();
    setPhone(ringing(QStringLiteral("Ola"), QStringLiteral("102")));
    ASSERT_TRUE(waitUntil([&] { return mode() == DesktopWindowMode::incoming; }));
    // The card has a fixed size and sits in the top right corner.
    EXPECT_EQ(desktopWindow->compactSize, QSize(384, 204));
    EXPECT_EQ(desktopWindow->compactAlignment, Qt::AlignTop | Qt::AlignRight);
    // Entering the compact window makes it visible, so asking the window later would not tell that
    // it was hidden before. This flag carries that over to the end of the call.
    EXPECT_TRUE(presenter()->hiddenBeforeRing());

    setPhone(PhoneState::withoutCall(PhoneStatus::ready));
    ASSERT_TRUE(waitUntil([&] { return desktopWindow->calls.contains(QStringLiteral("hide")); }));
    EXPECT_EQ(mode(), DesktopWindowMode::normal);
    // The order matters: the window gets its earlier bounds back first and is hidden after that.
    EXPECT_EQ(desktopWindow->calls,
              (QStringList{QStringLiteral("compact 384x204"), QStringLiteral("leaveCompact"),
                           QStringLiteral("hide")}));
}

TEST_F(DesktopCallsTest, AnsweredFromTheCardGivesTheMiniWindowOrTheMainWindowByPreference)
{
    for (const bool mini : {true, false}) {
        makeDesktop();
        // Both passes share the same fake window, so the record, the visibility and the focus left
        // by the first pass have to be reset.
        desktopWindow->calls.clear();
        desktopWindow->visible = false;
        desktopWindow->focused = false;
        preferences([mini](DesktopPreferences &p) { p.miniWindowDuringCall = mini; });
        presenter();
        setPhone(ringing(QStringLiteral("Ola"), QStringLiteral("102")));
        // The card must be up before the call is connected, or this would not test answering from
        // it.
        ASSERT_TRUE(waitUntil([&] { return mode() == DesktopWindowMode::incoming; }));
        setPhone(connected());
        ASSERT_TRUE(waitUntil([&] {
            return mode() == (mini ? DesktopWindowMode::mini : DesktopWindowMode::normal);
        }));
        settle();
        if (mini) {
            EXPECT_EQ(desktopWindow->compactSize, QSize(340, 206));
            EXPECT_EQ(desktopWindow->compactAlignment, Qt::AlignBottom | Qt::AlignRight);
        } else {
            // Without the mini window the main one comes forward. That also clears
            // hiddenBeforeRing, which is why the end of the call does not hide it below.
            EXPECT_TRUE(desktopWindow->calls.contains(QStringLiteral("front")));
            EXPECT_FALSE(presenter()->hiddenBeforeRing());
        }
        // From here on only what the end of the call causes is recorded.
        desktopWindow->calls.clear();
        setPhone(PhoneState::withoutCall(PhoneStatus::ready));
        // In one of the passes nothing is expected, so there is no condition to wait for. Settling
        // twice gives leaving the compact window and hiding it time to happen.
        settle();
        settle();
        // Back to the earlier bounds; hidden again only when the ring found it hidden and the
        // main window was not brought forward meanwhile.
        EXPECT_EQ(desktopWindow->calls,
                  mini ? (QStringList{QStringLiteral("leaveCompact"), QStringLiteral("hide")})
                       : QStringList{})
            << mini;
        EXPECT_EQ(mode(), DesktopWindowMode::normal);
    }
}

TEST_F(DesktopCallsTest, WithoutTheCardPreferenceAHiddenWindowStaysAsItIs)
{
    makeDesktop();
    desktopWindow->visible = false;
    preferences([](DesktopPreferences &p) { p.incomingOverOtherWindows = false; });
    presenter();
    setPhone(ringing(QStringLiteral("Ola"), QStringLiteral("102")));
    ASSERT_TRUE(waitUntil([&] { return system->notices.size() == 1; }));
    // Connects and ends without letting the presenter settle between. As the window was never
    // taken over, neither step may ask anything of it.
    setPhone(connected());
    setPhone(PhoneState::withoutCall(PhoneStatus::ready));
    settle();
    EXPECT_EQ(mode(), DesktopWindowMode::normal);
    // No "hide" either: the window was hidden all along.
    EXPECT_EQ(desktopWindow->calls, noCalls);
}

TEST_F(DesktopCallsTest, QuietHoursWithDeclineRejectAtOnceWithoutATrace)
{
    makeDesktop(true);
    // Two settings work together: the quiet time must be running, here for another 3600 s, and
    // declining during it must be switched on.
    preferences([](DesktopPreferences &p) {
        p.declineCallsWhenQuiet = true;
        p.doNotDisturbUntil = QDateTime::currentDateTime().addSecs(3600);
    });
    presenter();
    goOnline();
    // Declined as it arrives: the phone never shows it ringing, so nothing can start a ring.
    bool sawIncoming = false;
    // Watches each state change, because a short spell of ringing would already be over when the
    // state is read at the end. Once true, the flag stays true.
    QObject::connect(phone(), &PhoneController::stateChanged, phone(), [&] {
        sawIncoming = sawIncoming || phone()->state().status == PhoneStatus::incoming;
    });
    ringFromEngine(QStringLiteral("c-1"), QStringLiteral("Ola"), QStringLiteral("102"));
    // Rejected means ended as busy, see rejected() in the fixture.
    ASSERT_TRUE(waitUntil([&] { return rejected(QStringLiteral("c-1")); }));
    settle();
    EXPECT_FALSE(sawIncoming);
    EXPECT_EQ(ring->starts, 0);
    EXPECT_TRUE(system->notices.isEmpty());
    EXPECT_EQ(desktopWindow->calls, noCalls);
}

TEST_F(DesktopCallsTest, OnlyTheCurrentNoticeAnswersOrDeclines)
{
    makeDesktop(true);
    presenter();
    goOnline();
    ringFromEngine(QStringLiteral("c-1"), QStringLiteral("Ola"), QStringLiteral("102"));
    ASSERT_TRUE(waitUntil([&] { return system->notices.size() == 1; }));
    // The notice id "call-1" has to lead to the engine's call "c-1".
    system->answer(QStringLiteral("call-1"), DesktopNoticeAction::decline);
    ASSERT_TRUE(waitUntil([&] { return rejected(QStringLiteral("c-1")); }));
    // Declining only sends the request. The phone becomes ready again when the engine reports the
    // end of the call, and the second call needs that.
    engine->sendCallEnded(QStringLiteral("c-1"), CallEndReason::normal);
    ASSERT_TRUE(waitUntil([&] { return phone()->state().status == PhoneStatus::ready; }));

    ringFromEngine(QStringLiteral("c-2"), QStringLiteral("Bartek"), QStringLiteral("202"));
    ASSERT_TRUE(waitUntil([&] { return system->notices.size() == 2; }));
    EXPECT_EQ(system->notices.last().id, QStringLiteral("call-2"));
    // The first call's late Answer does nothing.
    system->answer(QStringLiteral("call-1"), DesktopNoticeAction::answer);
    // Nothing should happen, so this lets pending work run before checking that no answer went out
    // and the second call still rings.
    settle();
    EXPECT_TRUE(engine->answered.isEmpty());
    EXPECT_EQ(phone()->state().status, PhoneStatus::incoming);
    // Open on any notice brings the window forward.
    system->answer(QStringLiteral("chat-9"), DesktopNoticeAction::open);
    settle();
    EXPECT_TRUE(desktopWindow->calls.contains(QStringLiteral("front")));
    // The second call's own notice must still work after the stale one was ignored.
    system->answer(QStringLiteral("call-2"), DesktopNoticeAction::answer);
    ASSERT_TRUE(waitUntil([&] { return engine->answered == QStringList{QStringLiteral("c-2")}; }));
}

TEST_F(DesktopCallsTest, ClosingDuringACallGivesTheMiniWindowAndOtherwiseHidesOrQuits)
{
    makeDesktop();
    presenter();
    setPhone(ringing(QStringLiteral("Ola"), QStringLiteral("102")));
    settle();
    // Closing while the call is still ringing already counts as during a call, so the window
    // shrinks instead of going away.
    Q_EMIT desktopWindow->windowEvent(DesktopWindowEvent::closeRequested);
    ASSERT_TRUE(waitUntil([&] { return mode() == DesktopWindowMode::mini; }));
    EXPECT_EQ(desktopWindow->compactSize, QSize(340, 206));
    setPhone(PhoneState::withoutCall(PhoneStatus::ready));
    ASSERT_TRUE(waitUntil([&] { return mode() == DesktopWindowMode::normal; }));

    // Drops the steps into and out of the mini window, leaving only what closing without a call
    // causes.
    desktopWindow->calls.clear();
    Q_EMIT desktopWindow->windowEvent(DesktopWindowEvent::closeRequested);
    settle();
    // keepInBackground is on by default, so closing just hides the window.
    EXPECT_EQ(desktopWindow->calls, QStringList{QStringLiteral("hide")});
    preferences([](DesktopPreferences &p) { p.keepInBackground = false; });
    Q_EMIT desktopWindow->windowEvent(DesktopWindowEvent::closeRequested);
    settle();
    // The record was not cleared in between, so "hide" is from the first request and "quit" from
    // the second.
    EXPECT_EQ(desktopWindow->calls, (QStringList{QStringLiteral("hide"), QStringLiteral("quit")}));
}

TEST_F(DesktopCallsTest, AClosingRequestBeforeTheStoredPreferencesAreReadFollowsThem)
{
    using namespace halvestra;
    makeDesktop();
    presenter();
    DesktopPreferences stored;
    stored.keepInBackground = false;
    // Written straight to the storage, past the preferences controller, so the value is found only
    // when the store is read again.
    app->storage->values[QString::fromLatin1(desktopPreferencesKey)] =
        QString::fromUtf8(stored.toJson().toJson());
    // A fresh start's preferences: the defaults until the store has been read.
    container().invalidate(desktopPreferencesProvider);
    // Makes sure the default is still in force. Had the stored value been read already, the test
    // would prove nothing about waiting.
    ASSERT_TRUE(container().read(desktopPreferencesProvider)->state().keepInBackground);
    desktopWindow->calls.clear();
    // Comes while the store is still unread. Acting on the default at once would give "hide"; the
    // right answer needs the stored false.
    Q_EMIT desktopWindow->windowEvent(DesktopWindowEvent::closeRequested);
    ASSERT_TRUE(waitUntil([&] { return !desktopWindow->calls.isEmpty(); }));
    EXPECT_EQ(desktopWindow->calls, QStringList{QStringLiteral("quit")});
}

TEST_F(DesktopCallsTest, ABlurWhileCallingDoesNothingAndInACallGivesTheMiniWindow)
{
    makeDesktop();
    presenter();
    PhoneState calling = PhoneState::withoutCall(PhoneStatus::calling);
    calling.remoteNumber = QStringLiteral("102");
    setPhone(calling);
    Q_EMIT desktopWindow->windowEvent(DesktopWindowEvent::blurred);
    settle();
    // The call is not connected yet, so looking at another window must not shrink this one.
    EXPECT_EQ(mode(), DesktopWindowMode::normal);
    setPhone(connected());
    Q_EMIT desktopWindow->windowEvent(DesktopWindowEvent::blurred);
    ASSERT_TRUE(waitUntil([&] { return mode() == DesktopWindowMode::mini; }));
    // Going back by hand wins over the mini window even though the call goes on.
    runSync(presenter()->openMain());
    EXPECT_EQ(mode(), DesktopWindowMode::normal);
    // The first entry, from entering the mini window, is skipped. It is the only one before these
    // two, so the blur while calling left no record.
    EXPECT_EQ(desktopWindow->calls.mid(1),
              (QStringList{QStringLiteral("leaveCompact"), QStringLiteral("front")}));
}
