// The calls section of the wide desktop window: the column of call views with its counts, the
// call the user opened (the area's own state), and the phone dock with its keypad and calls.
#include "desktop_search_fixture.h"

#include "app/desktop_shell/desktop_calls_area.h"
#include "app/desktop_shell/desktop_dock_field.h"
#include "app/desktop_shell/desktop_phone_dock.h"
#include "app/desktop_shell/desktop_sub_nav_item.h"
#include "app/screens/history/desktop_call_detail_page.h"
#include "app/screens/history/desktop_history_view.h"
#include "app/screens/history/desktop_recent_calls.h"
#include "design/desktop_icon_button.h"
#include "design/pbx_button.h"
#include "design/pbx_segmented.h"
#include "design/pbx_snack.h"
#include "design/pbx_status_line.h"
#include "design/pbx_text.h"
#include "features/history/desktop_history_controller.h"
#include "features/phone/phone_state.h"

#include "support/fake_pbx/fake_pbx_queues.h"
#include "support/fake_pbx/fake_pbx_voicemail.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Checks the calls section through a real window on top of fake PBX services. SetUp leaves the app
// signed out and fills the fakes with six calls and three colleagues; each test then signs in,
// opens the window at a path and reads the column, the open call or the dock from the widgets. The
// helpers look the area up anew on each use, so they follow it when the window or the view is
// replaced. TearDown lets loading finish and drops the window before the fakes.
class DesktopCallsAreaTest : public DesktopSearchTest
{
protected:
    std::unique_ptr<FakePbxVoicemail> voicemail;
    std::unique_ptr<FakePbxQueues> queues;

    void SetUp() override
    {
        DesktopSearchTest::SetUp();
        // Signed out at first, so that the fakes below are in place and filled before a test signs
        // in and loading starts.
        makeApp(false);
        voicemail = std::make_unique<FakePbxVoicemail>(app->pbx);
        // The queues take their time from the app's test clock, so waiting times do not depend on
        // the real time.
        queues = std::make_unique<FakePbxQueues>(app->pbx, [c = app->clock] { return c->now(); });
        voicemail->mailboxes = {
            FakePbxVoicemail::mailbox("m-1", "Anna", QStringLiteral("101"), true)};
        app->clock->setNow(QDateTime(QDate(2026, 3, 14), QTime(12, 0)));
        // Even numbers are inbound calls nobody answered, odd ones are answered outbound calls.
        // That gives c0, c2 and c4 as missed, the 3 that the Missed badge expects. They lie one to
        // six hours back, with c0 the newest.
        for (int i = 0; i < 6; ++i) {
            history->calls.append(FakePbxHistory::call(
                QStringLiteral("c%1").arg(i), i % 2 == 0 ? "inbound" : "outbound",
                QStringLiteral("+48 601 20000%1").arg(i),
                app->clock->now().toLocalTime().addSecs(-3600 * (i + 1)),
                i % 2 == 0 ? "no_answer" : "answered", 65));
        }
        // The last argument marks Anna, extension 101, as the user's own entry, which the dialing
        // test relies on.
        directory->team = {
            FakePbxDirectory::member("s-0", "Anna Kowalczyk", "101", "available", true),
            FakePbxDirectory::member("s-1", "Łukasz Żółć", "102", "available"),
            FakePbxDirectory::member("s-2", "Bartek Nowak", "103", "busy"),
        };
    }
    void TearDown() override
    {
        // Lists that are still loading would need the fakes that are about to go. The check on app
        // covers a SetUp that failed before making one.
        if (app)
            waitUntil([&] { return !listsLoading(); });
        window.reset();
        // Gives events still queued after the window's end a chance to run while the fakes exist.
        QCoreApplication::processEvents();
        queues.reset();
        voicemail.reset();
        DesktopSearchTest::TearDown();
    }
    void unheard(int count)
    {
        // Replaces the messages instead of adding to them, so cases with different counts can
        // follow each other. A count of 3 gives messages that are 1, 2 and 3 minutes old.
        voicemail->items = {};
        for (int i = 0; i < count; ++i)
            voicemail->items.append(FakePbxVoicemail::message(
                QStringLiteral("v%1").arg(i), "m-1", std::nullopt, QStringLiteral("600100200"),
                FakePbxQueues::wireTime(app->clock->now().addSecs(-60 * (i + 1))), 12, false));
    }

    DesktopCallsArea *area() { return shown<DesktopCallsArea>(); }
    DesktopSubNavItem *item(const QString &label)
    {
        // Labels are compared as shown, in the language the window was opened with. A label that
        // is not in the column gives null, so a caller must know the item is there before using
        // it.
        for (DesktopSubNavItem *i : area()->items()) {
            if (i->label() == label)
                return i;
        }
        return nullptr;
    }
    QStringList labels()
    {
        // Keeps the order of the column, so comparing this list checks the order of the items as
        // well as their presence.
        QStringList all;
        for (DesktopSubNavItem *i : area()->items())
            all << i->label();
        return all;
    }
    QStringList selected()
    {
        // Collects every selected item and not just the first, so two items selected at once would
        // be noticed.
        QStringList all;
        for (DesktopSubNavItem *i : area()->items()) {
            if (i->selected())
                all << i->label();
        }
        return all;
    }
    void go(const QString &to)
    {
        router()->go(to);
        settle();
    }
    bool historyLoaded()
    {
        return waitUntil([&] {
            // The calls have no value before the first load. After that the size is compared with
            // the fake's own list, so a partly filled table does not count as loaded.
            const auto &s = container().read(desktopHistoryProvider)->state();
            return s.calls && s.calls->size() == history->calls.size();
        });
    }
    DesktopPhoneDock *dock() { return area()->dock(); }
};

} // namespace

TEST_F(DesktopCallsAreaTest, TheColumnFollowsTheViewAndItsData)
{
    struct Case
    {
        const char *at;
        int unheard;
        bool inQueues;
        int waiting;
        QStringList labels;
        QStringList selected;
        // Zero means that no badge is expected, not that nothing was missed: the same three missed
        // calls exist in each case.
        int missedBadge;
        // The whole accessible name. The counts 3 and 5 take different Polish plural forms,
        // "nieodsłuchane" and "nieodsłuchanych", and with no messages the number is left out.
        const char *voicemailName;
        int waitingBadge;
    } cases[] = {
        {"/history",
         3,
         false,
         0,
         {"Historia", "Nieodebrane", "Poczta głosowa", "Konferencje"},
         {"Historia"},
         3,
         "Poczta głosowa, 3 nieodsłuchane",
         0},
        // The voicemail view: no Missed badge, however many were missed.
        {"/voicemail",
         5,
         false,
         0,
         {"Historia", "Nieodebrane", "Poczta głosowa", "Konferencje"},
         {"Poczta głosowa"},
         0,
         "Poczta głosowa, 5 nieodsłuchanych",
         0},
        // Queues show on "/queues" even without any, and with them anywhere, with the waiting.
        {"/queues",
         0,
         false,
         0,
         {"Historia", "Nieodebrane", "Poczta głosowa", "Kolejki", "Konferencje"},
         {"Kolejki"},
         0,
         "Poczta głosowa",
         0},
        {"/conferences",
         0,
         true,
         2,
         {"Historia", "Nieodebrane", "Poczta głosowa", "Kolejki", "Konferencje"},
         {"Konferencje"},
         0,
         "Poczta głosowa",
         2},
        // "/dialer" selects nothing.
        {"/dialer",
         0,
         false,
         0,
         {"Historia", "Nieodebrane", "Poczta głosowa", "Konferencje"},
         {},
         0,
         "Poczta głosowa",
         0},
    };
    // One sign-in serves all the cases; between them only the fakes' data and the window change.
    app->signIn();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at);
        unheard(c.unheard);
        // Queues and callers are cleared for each case, or those of an earlier case would still
        // put the queues item in the column.
        queues->queues = {};
        queues->waiting = {};
        if (c.inQueues) {
            queues->queues = {FakePbxQueues::queue("q-1", "Sales", "801", true)};
            // Callers joined 10 s apart and are numbered from 1, so two waiting ones have waited
            // 10 s and 20 s.
            for (int i = 0; i < c.waiting; ++i)
                queues->waiting.append(FakePbxQueues::caller(
                    "q-1", "600100200", queues->pbxNow().addSecs(-10 * (i + 1)), i + 1));
        }
        // The lists were changed directly, so the version of the queue state has to be raised by
        // hand.
        ++queues->stateVersion;
        // The old window is gone before the next one opens, so area() cannot find the column of
        // the case before.
        window.reset();
        settle();
        open(QSize(1280, 800), "pl", QString::fromLatin1(c.at));
        ASSERT_TRUE(area());
        // The order of the conditions matters: the labels must match before the badges are read,
        // because item() gives null for a missing one. The queue badge is read only where there
        // are queues. An expected missed count of 0 is not waited for, as it could also mean "not
        // loaded yet"; it is checked below.
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return labels() == c.labels && item("Poczta głosowa") &&
                   item("Poczta głosowa")->badge().count == c.unheard &&
                   (!c.inQueues || item("Kolejki")->badge().count == c.waiting) &&
                   (c.missedBadge == 0 || item("Nieodebrane")->badge().count == c.missedBadge);
        })) << labels().join(u',').toStdString();
        EXPECT_EQ(selected(), c.selected);
        EXPECT_EQ(item("Nieodebrane")->badge().count, c.missedBadge);
        EXPECT_EQ(item("Poczta głosowa")->accessibleName(), QString::fromUtf8(c.voicemailName));
        // Only the row with two callers gets here, and its item reads "Kolejki, 2 czeka".
        if (c.waitingBadge > 0) {
            EXPECT_EQ(item("Kolejki")->accessibleName(),
                      QStringLiteral("Kolejki, %1 czeka").arg(c.waitingBadge));
        }
        // Recent calls only while a call is open.
        EXPECT_EQ(area()->recentCalls(), nullptr);
    }
}

TEST_F(DesktopCallsAreaTest, TheOpenCallSurvivesAVisitToVoicemailButNotToContacts)
{
    app->signIn();
    open(QSize(1280, 800), "en", QStringLiteral("/history"));
    ASSERT_TRUE(historyLoaded());
    auto *table = shown<DesktopHistoryView>();
    ASSERT_TRUE(table);
    // A QPointer turns null when its object is destroyed. That tells an area that was kept from a
    // new one, which a plain pointer could not do if the address were used again.
    QPointer<DesktopCallsArea> first = area();
    // Copies the list out of the provider's state, so a later reload cannot change what the test
    // compares with.
    const QList<HistoryCall> calls = *container().read(desktopHistoryProvider)->state().calls;
    // Opens the call directly on the area, along with the list it was picked from; that list also
    // has to be there for the recent calls beside it.
    first->showCall(calls.at(2), calls);
    settle();
    ASSERT_TRUE(shown<DesktopCallDetailPage>());
    EXPECT_EQ(shown<DesktopCallDetailPage>()->call().id, "c2");
    ASSERT_TRUE(first->recentCalls());
    // Opening a call does not navigate: the path stays, and the selection lives in the area alone.
    EXPECT_EQ(location(), QStringLiteral("/history"));
    // A call is open: the dock shows only its status.
    EXPECT_FALSE(dock()->showsDialer());

    go(QStringLiteral("/voicemail"));
    // The same area serves the voicemail view. It hides the open call and its recent calls but
    // keeps the selection, so "/history" shows c2 again.
    EXPECT_EQ(area(), first.data());
    EXPECT_EQ(shown<DesktopCallDetailPage>(), nullptr);
    EXPECT_EQ(first->recentCalls(), nullptr);
    go(QStringLiteral("/history"));
    EXPECT_EQ(area(), first.data());
    ASSERT_TRUE(shown<DesktopCallDetailPage>());
    EXPECT_EQ(shown<DesktopCallDetailPage>()->call().id, "c2");
    EXPECT_TRUE(first->recentCalls());

    // Back to the table: the selection goes, the list it came with stays.
    shown<DesktopCallDetailPage>()->backButton()->click();
    settle();
    EXPECT_TRUE(shown<DesktopHistoryView>());
    EXPECT_FALSE(first->selectedCall());
    EXPECT_EQ(first->selectedList().size(), calls.size());

    // Opens a call again, because the back button has just cleared the selection. Without this,
    // finding none after the visit to contacts would prove nothing.
    first->showCall(calls.at(1), calls);
    go(QStringLiteral("/contacts"));
    // An object given to deleteLater goes only when its DeferredDelete event is delivered, so the
    // event is sent here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    go(QStringLiteral("/history"));
    ASSERT_TRUE(area());
    EXPECT_FALSE(area()->selectedCall());
    EXPECT_TRUE(shown<DesktopHistoryView>());
}

TEST_F(DesktopCallsAreaTest, TheMissedItemNarrowsTheTableAndHistoryWidensIt)
{
    app->signIn();
    // Starts on another view, so one click has to change the path and narrow the table together.
    open(QSize(1280, 800), "en", QStringLiteral("/voicemail"));
    item("Missed")->click();
    settle();
    EXPECT_EQ(location(), QStringLiteral("/history"));
    EXPECT_TRUE(area()->missedOnly());
    ASSERT_TRUE(shown<DesktopHistoryView>());
    // Segment 1 of the filter is the missed calls and segment 0 is all of them; the item in the
    // column and the filter must agree.
    EXPECT_EQ(shown<DesktopHistoryView>()->filter()->selected(), 1);
    EXPECT_EQ(selected(), QStringList{"Missed"});
    // The count depends on calls that may still be loading after the view has changed, so it is
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return item("Missed")->badge().count == 3; }));
    EXPECT_EQ(item("Missed")->accessibleName(), "Missed, 3 missed");
    item("History")->click();
    settle();
    EXPECT_FALSE(area()->missedOnly());
    EXPECT_EQ(selected(), QStringList{"History"});
    EXPECT_EQ(shown<DesktopHistoryView>()->filter()->selected(), 0);
}

TEST_F(DesktopCallsAreaTest, TheDockKeepsItsKeypadFlagAndTextAcrossViews)
{
    app->signIn();
    setPhone(PhoneStatus::ready);
    open(QSize(1280, 800), "en", QStringLiteral("/history"));
    // Kept to compare with dock() later: the flag and the text last only because the views share
    // this one dock.
    DesktopPhoneDock *first = dock();
    // The history view opens the keypad.
    EXPECT_TRUE(first->keypadOpen());
    EXPECT_TRUE(first->showsDialer());
    // The placeholder follows the keypad: open, the field asks for a number; closed, for a number
    // or a name.
    EXPECT_EQ(first->field()->edit()->placeholderText(), "Enter a number");
    EXPECT_EQ(first->keypadToggle()->toolTip(), "Hide keypad");
    // The text goes in before the keypad is closed, so its survival is tested over that change as
    // well as over the change of view.
    first->field()->edit()->setText("600 1");
    first->keypadToggle()->click();
    EXPECT_FALSE(first->keypadOpen());
    EXPECT_EQ(first->field()->edit()->placeholderText(), "Number or name");

    go(QStringLiteral("/conferences"));
    EXPECT_EQ(dock(), first);
    // The conferences view hides the dialer but keeps the dock, so what was typed is still there
    // on the way back.
    EXPECT_FALSE(first->showsDialer());
    go(QStringLiteral("/history"));
    EXPECT_EQ(dock(), first);
    EXPECT_TRUE(first->showsDialer());
    // The flag is the user's now, not the view's.
    EXPECT_FALSE(first->keypadOpen());
    EXPECT_EQ(first->field()->edit()->text(), "600 1");
}

TEST_F(DesktopCallsAreaTest, KeysGoInAtTheCursorAndOnlyKeypadCharactersAreTaken)
{
    app->signIn();
    setPhone(PhoneStatus::ready);
    open(QSize(1280, 800), "en", QStringLiteral("/history"));
    QLineEdit *edit = dock()->field()->edit();
    struct Case
    {
        const char *text;
        int cursor; // -1: as the field leaves it after setText (at the end)
        // -1 leaves the selection alone. In the last row the selection starts at 1 and is 2 long,
        // so it covers "23" of "1234"; the "*" replaces it, giving "1*4" with the cursor at 2.
        int selectFrom;
        int selectLength;
        const char *key;
        const char *after;
        int cursorAfter;
    } cases[] = {
        {"12", 1, -1, 0, "5", "152", 2},
        {"12", -1, -1, 0, "5", "125", 3},
        {"", -1, -1, 0, "#", "#", 1},
        {"1234", 0, 1, 2, "*", "1*4", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " + " + c.key);
        edit->setText(QString::fromLatin1(c.text));
        if (c.cursor >= 0)
            edit->setCursorPosition(c.cursor);
        // Selecting moves the cursor, so it has to come after the cursor is set. In the last row
        // the selection therefore decides where the key goes in, not the cursor value 0.
        if (c.selectFrom >= 0)
            edit->setSelection(c.selectFrom, c.selectLength);
        // In the first row the cursor stands between "1" and "2", so "5" gives "152" and the
        // cursor moves on to 2, right behind the new key.
        dock()->press(QString::fromLatin1(c.key));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.after));
        EXPECT_EQ(edit->cursorPosition(), c.cursorAfter);
    }

    // Pasting and typing drop what a keypad cannot type.
    edit->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("12a#"));
    // The "a" is dropped from the middle and the rest is kept; the paste is not refused as a
    // whole.
    edit->paste();
    EXPECT_EQ(edit->text(), "12#");
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("x+4"));
    EXPECT_EQ(edit->text(), "12#+4");
    // Brackets and the hyphen go, while digits, spaces, "+", "*" and "#" stay.
    EXPECT_EQ(keepKeypadCharacters(QStringLiteral("+48 (600) 1-2*#")), "+48 600 12*#");

    // With the keypad closed the field takes any text.
    dock()->toggleKeypad();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("Bartek"));
    EXPECT_EQ(edit->text(), "Bartek");
}

TEST_F(DesktopCallsAreaTest, DialCallsANumberOrTheFirstColleagueMatchingAName)
{
    app->signIn();
    setPhone(PhoneStatus::ready);
    open(QSize(1280, 800), "en", QStringLiteral("/history"));
    // Names are looked up in the loaded team, so without this wait the first case could find
    // nobody.
    ASSERT_TRUE(waitUntil([&] { return container().read(teamProvider).value.has_value(); }));
    struct Case
    {
        const char *typed;
        // The number and name the call must be made with, or nothing if no call may be made. A
        // typed number is called with an empty name.
        std::optional<std::pair<const char *, const char *>> call;
    } cases[] = {
        {"łukasz", std::pair{"102", "Łukasz Żółć"}},
        {"LUKASZ", std::pair{"102", "Łukasz Żółć"}},
        {"zolc", std::pair{"102", "Łukasz Żółć"}},
        {"nowak", std::pair{"103", "Bartek Nowak"}},
        // The user's own entry never answers a name.
        {"anna", std::nullopt},
        {"xyz", std::nullopt},
        {" 600 100 200 ", std::pair{"600 100 200", ""}},
        {"+48600100200", std::pair{"+48600100200", ""}},
        {"   ", std::nullopt},
    };
    QLineEdit *edit = dock()->field()->edit();
    // The history view opens the keypad, and then the field drops letters. Closing it lets the
    // names below be typed.
    dock()->toggleKeypad();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // The recorder adds up over the whole test, so it is emptied to make the count belong to
        // this case alone.
        recorded->calls.clear();
        edit->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
        if (c.call) {
            // Asserted rather than expected, because first() on an empty list is not allowed.
            ASSERT_EQ(recorded->calls.size(), 1);
            EXPECT_EQ(recorded->calls.first().first, QString::fromUtf8(c.call->first));
            EXPECT_EQ(recorded->calls.first().second, QString::fromUtf8(c.call->second));
            // A call that was placed empties the field; below, text that led to none stays, so the
            // user can correct it.
            EXPECT_TRUE(edit->text().isEmpty());
        } else {
            EXPECT_TRUE(recorded->calls.isEmpty());
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
            // A name that finds nobody says so; a blank field says nothing.
            PbxSnack *snack = PbxOverlayLayer::of(window.get())->snack();
            EXPECT_EQ(snack ? snack->text() : QString(),
                      edit->text().trimmed().isEmpty()
                          ? QString()
                          : QStringLiteral("Nothing found. Try another name or number."));
            // A message left on screen would be taken for that of the next case: "anna" and "xyz"
            // give the same words, and a blank field must give none. Deleting null does nothing.
            delete snack;
        }
    }
}

TEST_F(DesktopCallsAreaTest, TheDockDialsOnlyWhileReadyOrConnectingAndNotesAPbxProblem)
{
    app->signIn();
    open(QSize(1280, 800), "en", QStringLiteral("/history"));
    // Connecting allows dialing but does not yet show the ready line. The note appears for a lost
    // connection and a failed registration, which concern the PBX, but not for a microphone error.
    struct Case
    {
        PhoneState phone;
        bool enabled;
        bool ready;
        bool note;
    } cases[] = {
        {PhoneState::withoutCall(PhoneStatus::ready), true, true, false},
        {PhoneState::withoutCall(PhoneStatus::connecting), true, false, false},
        {PhoneState::withoutCall(PhoneStatus::idle), false, false, false},
        {PhoneState::withoutCall(PhoneStatus::error, PhoneError::connectionLost), false, false,
         true},
        {PhoneState::withoutCall(PhoneStatus::error, PhoneError::registrationFailed), false, false,
         true},
        {PhoneState::withoutCall(PhoneStatus::error, PhoneError::microphone), false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.phone.status));
        // The full state is set here because the cases differ in their error as well as their
        // status. The cast is unchecked and relies on the fixture having put this type behind
        // phone().
        static_cast<PhoneStateStandIn *>(phone())->set(c.phone);
        settle();
        EXPECT_EQ(dock()->field()->isEnabled(), c.enabled);
        EXPECT_EQ(dock()->callButton()->isEnabled(), c.enabled);
        for (QAbstractButton *key : dock()->keys())
            EXPECT_EQ(key->isEnabled(), c.enabled);
        EXPECT_EQ(dock()->showsReadyLine(), c.ready);
        if (c.ready) {
            // The words stand whole before the own number.
            PbxText *words = nullptr;
            for (PbxText *t : dock()->findChildren<PbxText *>()) {
                if (t->text() == "Ready for calls")
                    words = t;
            }
            // Asserted first, since the width is read through this pointer next.
            ASSERT_TRUE(words);
            // A label narrower than its size hint would have its words cut or wrapped.
            EXPECT_GE(words->width(), words->sizeHint().width());
        }
        // isHidden() tells the note's own state. isVisible() would also be false whenever a parent
        // is not on screen.
        EXPECT_EQ(!dock()->pbxNote()->isHidden(), c.note);
    }
}

TEST_F(DesktopCallsAreaTest, TheDockShowsAWrappedProblemWhole)
{
    app->signIn();
    // The Polish text is long enough to wrap in the dock's column, and the test needs that.
    open(QSize(1280, 800), "pl", QStringLiteral("/history"));
    static_cast<PhoneStateStandIn *>(phone())->set(
        PhoneState::withoutCall(PhoneStatus::error, PhoneError::connectionLost));
    settle();
    auto *line = dock()->findChild<PbxStatusLine *>();
    ASSERT_TRUE(line);
    // "Utracono połączenie z centralą" beside "Ponów" takes two lines in the column.
    EXPECT_GT(line->heightForWidth(line->width()), line->heightForWidth(1000));
    // The height depends on a width that the layout sets first, so it may take more than one pass
    // to become right.
    EXPECT_TRUE(waitUntil([&] {
        settle();
        return line->height() >= line->heightForWidth(line->width());
    }));
}
