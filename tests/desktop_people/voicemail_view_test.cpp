/*
 * Exercises the desktop voicemail view: its waveform, its widths, the choice of a message and the
 * keys that act on it. Messages come from the fake PBX and sound goes to the scripted player, so a
 * test can see both the requests sent and the player calls made. A typical test signs in, waits
 * for three rows, chooses a message and waits for its pane before pressing a key, since the keys
 * act on the chosen message. Choice, playback and hidden messages live in different places, and
 * many checks are about one changing while another stays.
 */
#include "desktop_people_fixture.h"

#include "app/screens/voicemail/desktop_voicemail_pane.h"
#include "app/screens/voicemail/desktop_voicemail_view.h"
#include "app/screens/voicemail/voicemail_row.h"
#include "app/screens/voicemail/voicemail_shortcut_hints.h"
#include "app/screens/voicemail/voicemail_waveform_view.h"
#include "design/pbx_button.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_segmented.h"
#include "design/pbx_snack.h"

#include "runtime/async/unawaited.h"

#include <QPainter>
#include <QRegularExpression>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Above 720 px, so the pane has its full 360 px unless a test asks for another size.
constexpr QSize wide(1000, 700);

} // namespace

class DesktopVoicemailTest : public DesktopPeopleTest
{
protected:
    // Owned by the window and replaced by each openLoaded; it must not be used after a new SetUp
    // until the view is opened again.
    DesktopVoicemailView *view = nullptr;

    void SetUp() override
    {
        DesktopPeopleTest::SetUp();
        voicemailPbx->mailboxes = {
            FakePbxVoicemail::mailbox("own", "Anna Nowak", "101", true),
            FakePbxVoicemail::mailbox("sales", "Sales", std::nullopt, false, true)};
        // The three differ where the view has to decide: v-2 is the one already heard and has no
        // caller name, v-3 has no number to call back, and v-1 is 50 seconds long, which the
        // seeking cases count on.
        voicemailPbx->items = {
            FakePbxVoicemail::message("v-1", "own", "Jan Kowalski", "102", "2026-03-02T08:30:00Z",
                                      50, false),
            FakePbxVoicemail::message("v-2", "sales", std::nullopt, "600100200",
                                      "2026-03-01T12:00:00Z", 20, true),
            FakePbxVoicemail::message("v-3", "sales", "Ewa Lis", std::nullopt,
                                      "2026-02-20T12:00:00Z", 4, false),
        };
        const QByteArray wav = FakePbxVoicemail::toneThenSilence(300, 300, 8000);
        // Signing in is left to openLoaded, so a test can still change the mailboxes and messages
        // before the app loads them.
        voicemailPbx->recordings = {{"v-1", wav}, {"v-2", wav}, {"v-3", wav}};
    }

    void openLoaded(const char *language = "en", QSize size = wide)
    {
        app->signIn();
        view = open<DesktopVoicemailView>(size, language, [this](QWidget *parent) {
            return new DesktopVoicemailView(*app->container, parent);
        });
        // Keys go to the application's focus widget, and there is one only while a window is
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 3; }));
    }
    void choose(const QString &id)
    {
        view->select(id);
        // The pane follows the choice later. Without this wait a key or a click could meet the
        // pane of the previous message.
        ASSERT_TRUE(waitUntil([&] { return view->pane() && view->pane()->message().id == id; }));
    }
    // A key as the user presses it, to whatever holds the focus inside the view.
    void press(Qt::Key key)
    {
        // With no focus widget the key goes straight to the view, so its own key handling is still
        // reached.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : view;
        QTest::keyClick(target, key);
        QCoreApplication::processEvents();
    }
    void startPlaying(const QString &id)
    {
        const VoicemailMessage message = *view->current();
        // Ensures that Space will play the message the caller means. A message must have been
        // chosen before, because the current one is used without a check.
        ASSERT_EQ(message.id, id);
        press(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return playback()->state().playing(id); }));
    }
    QStringList playerCalls(const QString &prefix) const
    {
        // The prefix is anchored at the start and read as a regular expression. The list covers
        // the whole test, including rounds before another SetUp, so callers compare counts or
        // clear expectations rather than assume an empty log.
        return player->calls.filter(QRegularExpression(u'^' + prefix));
    }
    QStringList requests(const char *method) const
    {
        // The space after the method keeps it from matching as the beginning of a longer word.
        return voicemailPbx->requestLog().filter(QString::fromLatin1(method) + u' ');
    }
};

TEST_F(DesktopVoicemailTest, TheWaveformPainterDrawsBarsByValueAndProgress)
{
    const auto draw = [](const QList<double> &bars, double progress) {
        // At 480 px, 48 bars have 10 px each, and with a height of 48 the middle is row 24. A bar
        // reaches equally far above and below it.
        QImage image(480, 48, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        VoicemailWaveformPainter{bars, progress, Qt::red, Qt::blue}.paint(painter, image.size());
        return image;
    };
    // Whether the column in the middle of bar i of n is painted at the height (from the middle).
    const auto inked = [](const QImage &image, int i, int n, int fromMiddle) {
        // The middle of bar i: with four bars, bar 1 is read at 1.5 * 480 / 4 = 180.
        const int x = int((i + 0.5) * image.width() / n);
        return image.pixelColor(x, image.height() / 2 - fromMiddle);
    };
    // Heights are fractions of 48 px. A bar of 0.15 is 7.2 px, or 3.6 each way, so it is painted 2
    // above the middle but not 6. One raised to 0.08 is 3.84 px, or 1.92 each way, painted at 1
    // and not at 4. A bar counts as played once the progress reaches its middle, which for the
    // second of four is 1.5 / 4 = 0.375.
    const struct
    {
        const char *what;
        QList<double> bars;
        double progress;
        int bar;
        int fromMiddle;
        QColor expected;
    } cases[] = {
        {"no bars: 48 short ones", {}, 0, 47, 2, Qt::blue},
        {"no bars: 0.15 high", {}, 0, 20, 6, Qt::transparent},
        {"a low bar is raised to 0.08", {0.0, 1.0}, 0, 0, 1, Qt::blue},
        {"but no higher", {0.0, 1.0}, 0, 0, 4, Qt::transparent},
        {"a bar over 1 stays within", {3.0, 1.0}, 0, 0, 23, Qt::blue},
        {"played up to its middle", {0.5, 0.5, 0.5, 0.5}, 0.375, 1, 0, Qt::red},
        {"not past it", {0.5, 0.5, 0.5, 0.5}, 0.374, 1, 0, Qt::blue},
        {"later bars unplayed", {0.5, 0.5, 0.5, 0.5}, 0.375, 2, 0, Qt::blue},
    };
    for (const auto &c : cases) {
        const QImage image = draw(c.bars, c.progress);
        EXPECT_EQ(
            inked(image, c.bar, c.bars.isEmpty() ? 48 : int(c.bars.size()), c.fromMiddle).rgba(),
            QColor(c.expected).rgba())
            << c.what;
    }
    // Between two bars nothing is drawn.
    const QImage empty = draw({}, 0);
    // Column 10 is where the second of the 48 slots begins, so it lies in the gap even at the
    // middle height.
    EXPECT_EQ(empty.pixelColor(10, 24).alpha(), 0);

    VoicemailWaveformPainter before{{0.5}, 0.2, Qt::red, Qt::blue};
    EXPECT_FALSE(VoicemailWaveformPainter(before).shouldRepaint(before));
    // Each of the four inputs is changed alone, so a comparison that left one out would be found.
    for (const auto &change :
         std::initializer_list<std::function<void(VoicemailWaveformPainter &)>>{
             [](auto &p) { p.bars = {0.6}; }, [](auto &p) { p.progress = 0.3; },
             [](auto &p) { p.played = Qt::green; }, [](auto &p) { p.unplayed = Qt::green; }}) {
        VoicemailWaveformPainter after = before;
        change(after);
        EXPECT_TRUE(after.shouldRepaint(before));
    }
}

TEST_F(DesktopVoicemailTest, TheWaveformRedrawsOnlyWhenItsInputsChange)
{
    openLoaded();
    choose("v-1");
    VoicemailWaveformView *wave = view->pane()->waveform();
    ASSERT_TRUE(waitUntil([&] { return wave->redraws() > 0; }));
    const int painted = wave->redraws();
    // Passing the same values again must not count as a redraw. The checks follow without a turn
    // of the event loop, so the count has to change within setWave itself.
    wave->setWave(wave->painter().bars, wave->painter().progress);
    EXPECT_EQ(wave->redraws(), painted);
    wave->setWave({0.5, 0.7}, wave->painter().progress);
    EXPECT_EQ(wave->redraws(), painted + 1);
    wave->setWave({0.5, 0.7}, 0.5);
    EXPECT_EQ(wave->redraws(), painted + 2);
}

TEST_F(DesktopVoicemailTest, ThePaneIs360FromA720BodyAndOtherwise45Percent)
{
    // From 720 px the width stays at 360; below that it is 0.45 of the body, so 700 gives 315 and
    // 600 gives 270.
    const std::pair<int, int> widths[] = {{720, 360}, {1000, 360}, {700, 315}, {600, 270}};
    for (const auto &[body, pane] : widths)
        EXPECT_EQ(DesktopVoicemailView::paneWidth(body), pane) << body;
    openLoaded("en", QSize(720, 700));
    choose("v-1");
    EXPECT_EQ(view->paneColumn()->width(), 360);
    // Crosses the limit in an open view, to show that the column follows a resize and not just its
    // first size.
    resizeTo(view, QSize(700, 700));
    EXPECT_TRUE(waitUntil([&] { return view->paneColumn()->width() == 315; }));
}

TEST_F(DesktopVoicemailTest, TheMailboxSwitchAndAFilterThatHidesTheChoice)
{
    openLoaded();
    ASSERT_TRUE(view->mailboxSwitch());
    // One segment for all messages and one for each of the two mailboxes.
    EXPECT_EQ(view->mailboxSwitch()->segmentSlots().size(), 3);
    // "All" counts what is not heard in both mailboxes, without messages awaiting deletion.
    EXPECT_EQ(voicemail()->state().unreadIn(std::nullopt), 2);
    choose("v-1");
    shoot("voicemail_pane_en");
    // Sales holds v-2 and v-3, so v-1 leaves the list and its pane closes. The view still
    // remembers v-1 as selected, which is why the pane returns by itself when the filter is
    // lifted.
    voicemail()->selectMailbox(QStringLiteral("sales"));
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 2; }));
    EXPECT_FALSE(view->pane());
    EXPECT_TRUE(showing("Choose a message to play it."));
    EXPECT_EQ(view->selected(), QString("v-1"));
    voicemail()->selectMailbox(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return view->pane() && view->pane()->message().id == "v-1"; }));

    // A caller without a name; a shared mailbox without a number names its label.
    choose("v-2");
    EXPECT_TRUE(showing(
        "Everyone assigned to Sales sees messages in this shared mailbox. Whoever plays one "
        "first marks it heard for everyone."));
    choose("v-3");
    EXPECT_FALSE(view->pane()->callBackButton()->isEnabled());
    EXPECT_EQ(view->hints()->hints(),
              (QStringList{"Space play", "U not heard", "Delete delete, with undo",
                           "Arrow keys 10 seconds"}));
}

TEST_F(DesktopVoicemailTest, OneMailboxHasNoSwitch)
{
    voicemailPbx->mailboxes = {FakePbxVoicemail::mailbox("own", "Anna Nowak", "101", true)};
    // Keeps v-1 alone. This test opens the view itself because openLoaded waits for three rows,
    // which would never come.
    voicemailPbx->items = {voicemailPbx->items.at(0)};
    app->signIn();
    view = open<DesktopVoicemailView>(wide, "pl", [this](QWidget *parent) {
        return new DesktopVoicemailView(*app->container, parent);
    });
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 1; }));
    EXPECT_FALSE(view->mailboxSwitch());
    EXPECT_TRUE(showing("Poczta głosowa"));
}

// Every key over the states that decide it: only a chosen message, online, is acted on.
TEST_F(DesktopVoicemailTest, KeysActOnTheChosenMessageOnlyWhenTheyMay)
{
    const struct
    {
        const char *what;
        // Empty leaves the view without a choice, and each key must then have no effect.
        std::optional<QString> chosen;
        bool offline;
        // When set, the message is started and its player moved to this time before the key is
        // pressed; otherwise nothing is loaded.
        std::optional<std::chrono::milliseconds> playingAt; // of the chosen message
        Qt::Key key;
        // What the key led to: the player's position, a play, a hidden message.
        std::optional<std::chrono::milliseconds> position;
        bool plays;
        bool hides;
    } cases[] = {
        {"Space, nothing chosen", std::nullopt, false, std::nullopt, Qt::Key_Space, std::nullopt,
         false, false},
        {"Delete, nothing chosen", std::nullopt, false, std::nullopt, Qt::Key_Delete, std::nullopt,
         false, false},
        {"Right, nothing chosen", std::nullopt, false, std::nullopt, Qt::Key_Right, std::nullopt,
         false, false},
        {"Space, offline", "v-1", true, std::nullopt, Qt::Key_Space, std::nullopt, false, false},
        {"Backspace, offline", "v-1", true, std::nullopt, Qt::Key_Backspace, std::nullopt, false,
         false},
        {"Space plays", "v-1", false, std::nullopt, Qt::Key_Space, std::nullopt, true, false},
        {"Right, not loaded", "v-1", false, std::nullopt, Qt::Key_Right, std::nullopt, false,
         false},
        {"Right at 45 of 50 s", "v-1", false, 45s, Qt::Key_Right, 50s, false, false},
        {"Left at 4 s", "v-1", false, 4s, Qt::Key_Left, 0s, false, false},
        {"Left at 25 s", "v-1", false, 25s, Qt::Key_Left, 15s, false, false},
        {"Delete", "v-1", false, std::nullopt, Qt::Key_Delete, std::nullopt, false, true},
        {"Backspace", "v-2", false, std::nullopt, Qt::Key_Backspace, std::nullopt, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new app, window and voicemail fake, so a message hidden by one
        // case is back for the next.
        SetUp();
        openLoaded();
        if (c.chosen)
            choose(*c.chosen);
        if (c.playingAt) {
            startPlaying(*c.chosen);
            // The scripted player reports a time only when told to. The key moves on from the
            // position in the playback state, so the wait has to see it arrive there first.
            player->emitPosition(*c.playingAt);
            ASSERT_TRUE(waitUntil([&] { return playback()->state().position == *c.playingAt; }));
        }
        if (c.offline) {
            // Taking the PBX down is not enough: the controller learns of it from a request that
            // fails, and the keys are judged by that state.
            app->pbx.down = true;
            unawaited(voicemail()->load(), ignoreTaskError);
            ASSERT_TRUE(waitUntil(
                [&] { return voicemail()->state().problem == VoicemailProblem::offline; }));
        }
        // Counted after the preparation, since startPlaying and earlier cases have already left
        // calls in the shared player's log.
        const qsizetype plays = playerCalls("play").size();
        press(c.key);
        // A fixed wait, because most cases expect that nothing happens and there is no change to
        // wait for.
        QTest::qWait(100);
        // A step is 10 seconds and stays within the message: 45 s goes to 50 and not 55, 4 s goes
        // to 0, and 25 s goes to 15.
        if (c.position) {
            EXPECT_EQ(playback()->state().position, *c.position);
        } else if (!c.playingAt) {
            EXPECT_EQ(playback()->state().position, 0ms);
        }
        if (c.plays) {
            EXPECT_TRUE(waitUntil([&] { return playerCalls("play").size() == plays + 1; }));
        } else {
            EXPECT_EQ(playerCalls("play").size(), plays);
        }
        // A deleted message is first only hidden, so that the deletion can be undone.
        EXPECT_EQ(voicemail()->state().hidden.size(), c.hides ? 1 : 0);
        if (c.hides) {
            EXPECT_EQ(view->selected(), std::nullopt);
        }
    }
}

TEST_F(DesktopVoicemailTest, SpaceOnAFocusedButtonPlaysOnce)
{
    openLoaded();
    choose("v-1");
    // Space normally presses the button that has the focus. Here the view has to take the key
    // first, so the message plays and the speed stays at 1.0.
    view->pane()->speedButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(view->pane()->speedButton()->hasFocus());
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return playback()->state().playing("v-1"); }));
    EXPECT_EQ(playback()->state().rate, 1.0) << "the focused button took Space";
    // Pausing on the next press also shows that one press acts once; handled twice, it would start
    // and pause in one go.
    press(Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return playback()->state().phase == VoicemailPlayback::paused; }));
}

TEST_F(DesktopVoicemailTest, UOnANotHeardMessageSendsNothingAndOnThePlayingOneStopsIt)
{
    openLoaded();
    const auto confirmed = [&] {
        return waitUntil([&] {
            // The snack is fetched on every try, as it may not exist yet when the wait begins.
            PbxSnack *s = PbxOverlayLayer::of(window.get())->snack();
            return s && s->accessibleName().contains("Marked as not heard.");
        });
    };
    // Not heard already: no change is sent, the confirmation still shows.
    choose("v-1");
    ASSERT_FALSE(view->current()->heard);
    press(Qt::Key_U);
    ASSERT_TRUE(confirmed());
    EXPECT_TRUE(requests("PATCH").isEmpty());

    // Playing marks it heard; U then stops the player's message as it marks it again.
    startPlaying("v-1");
    // U sends nothing for a message that is not heard, so the change made by playing has to be
    // through before the key is pressed.
    ASSERT_TRUE(waitUntil([&] { return requests("PATCH").size() == 1; }));
    press(Qt::Key_U);
    // Stopping lets go of the message altogether, unlike a pause, which would keep its id in the
    // playback state.
    EXPECT_TRUE(waitUntil([&] { return playback()->state().messageId == std::nullopt; }));
    EXPECT_FALSE(playerCalls("stop").isEmpty());
    EXPECT_TRUE(waitUntil([&] { return requests("PATCH").size() == 2; }));
}

// Both ways hide the message and offer an undo, but they treat the choice differently. After the
// key, undo brings back the row with nothing selected; after the button in the pane, it brings
// back the row and the open pane as well.
TEST_F(DesktopVoicemailTest, TheDeleteKeyLetsGoOfTheMessageWhileThePaneButtonKeepsIt)
{
    openLoaded();
    choose("v-1");
    press(Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 2; }));
    PbxSnack *snack = PbxOverlayLayer::of(window.get())->snack();
    ASSERT_TRUE(snack && snack->actionButton());
    // The snack's action is the undo: the list returns to three rows.
    tap(snack->actionButton());
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 3; }));
    EXPECT_EQ(view->selected(), std::nullopt);
    EXPECT_FALSE(view->pane());

    choose("v-1");
    tap(view->pane()->deleteButton());
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 2; }));
    // The second deletion shows its own snack, so the pointer from the first one must not be used
    // again.
    snack = PbxOverlayLayer::of(window.get())->snack();
    ASSERT_TRUE(snack && snack->actionButton());
    tap(snack->actionButton());
    ASSERT_TRUE(waitUntil([&] { return view->pane() && view->pane()->message().id == "v-1"; }));
}
