/*
 * Puts the voice message and recorder bar widgets into a real window and checks what they show
 * while the recording and playback controllers work against scripted devices. Clicks and mouse
 * events go through a widget to a controller and on to the player or recorder; the resulting state
 * comes back as texts, accessible names, enabled controls or a snack. Theme and language are set
 * on the parent before a view is built. The last test renders the views together and saves the
 * pictures.
 */
#include "app/screens/chat/voice_message_content.h"
#include "app/screens/chat/voice_recorder_bar.h"
#include "app/screens/chat/voice_round_button.h"
#include "app/screens/chat/voice_waveform.h"
#include "design/pbx_snack.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include "support/run_sync.h"
#include "support/voice/voice_notes_fixture.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// The waveform steps by 37 modulo 100 (0, 37, 74, 11 and so on), so neighbouring bars differ
// clearly. The node id follows the message id, which gives each message its own cache file
// although the file name is shared.
Message voiceMessage(const QString &id, qint64 durationMs = 10000)
{
    Message message;
    message.id = id;
    message.conversationId = QStringLiteral("conv-1");
    QList<int> waveform;
    for (int i = 0; i < 48; ++i)
        waveform << (i * 37) % 100;
    message.voice = VoiceNote{durationMs, waveform};
    NodeRef node;
    node.id = QStringLiteral("node-") + id;
    node.name = QStringLiteral("nagranie-20260302-090000.m4a");
    message.attachments.append(node);
    return message;
}

QList<int> upTo(int count)
{
    QList<int> values;
    for (int i = 0; i < count; ++i)
        values << i;
    return values;
}

} // namespace

class VoiceViewsTest : public VoiceNotesTest
{
protected:
    std::unique_ptr<QWidget> window;

    // The base fixture comes first. Theme and language then go onto the window before a test
    // creates a view with it as parent.
    void SetUp() override
    {
        VoiceNotesTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(700, 400);
        setPbxTheme(window.get(), PbxTheme::light());
        use(u"en");
        new QVBoxLayout(window.get());
    }
    void TearDown() override
    {
        // The views were given the container from the base fixture, so they have to be destroyed
        // before that fixture is torn down.
        window.reset();
        VoiceNotesTest::TearDown();
    }
    void use(QStringView language)
    {
        setLocalizationScope(window.get(), lookupAppLocalizations(language));
    }
    void add(QWidget *view)
    {
        window->layout()->addWidget(view);
        window->show();
        // Lets the pending show and layout events run, so that a test can rely on the view's real
        // width when it computes a click position.
        QCoreApplication::processEvents();
    }
    // The text of the snack shown last, empty when none shows.
    QString snack() const
    {
        const QList<PbxSnack *> snacks = window->findChildren<PbxSnack *>();
        return snacks.isEmpty() ? QString() : snacks.last()->text();
    }
    // Puts a file where the download of this attachment would be stored, so playing the note finds
    // it locally and skips the loading phase. The content does not matter to the scripted player.
    // Returns the path of that file.
    QString cache(const Message &message)
    {
        const NodeRef node = message.attachments.first();
        const QString path = runSync(files->downloadTarget(node.id, 0, node.name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("sound");
        return path;
    }
};

TEST_F(VoiceViewsTest, TheWaveformFitsItsBarsToTheWidth)
{
    struct Case
    {
        int width;
        QList<int> values;
        QList<int> bars;
    };
    const QList<int> fortySeven = upTo(47);
    const Case cases[] = {
        {236, upTo(48), fortySeven}, // 47 slots: values 0 to 46, the last not shown
        {2, upTo(10), {0}},          // narrow: still one bar
        {100, {}, {0}},              // nothing: one flat bar
        {100, {7, 9}, {7, 9}},       // fewer values than slots: all of them
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(VoiceWaveform::fit(c.values, VoiceWaveform::slotsFor(c.width)), c.bars);
    }
    // Wide: at most 200 bars.
    EXPECT_EQ(VoiceWaveform::slotsFor(5000), 200);
    EXPECT_EQ(VoiceWaveform::fit(upTo(300), 200).size(), 200);
    // With four bars at progress 0.5 the split falls at 4 * 0.5 = 2: bars 0 and 1 are played, bar
    // 2 is not. At progress 0 not even the first bar counts.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(VoiceWaveform::isPlayed(i, 4, 0.5), i < 2) << i;
        EXPECT_FALSE(VoiceWaveform::isPlayed(i, 4, 0.0)) << i;
    }
}

TEST_F(VoiceViewsTest, TheRecorderBarFollowsTheRecordingInBothLanguages)
{
    struct Case
    {
        const char16_t *language;
        qint64 limitMs;
        QString time;
        QString hint;
    };
    // The hint gives the limit in whole minutes, rounded up: 90000 ms is 1.5 minutes and reads as
    // 2. The time is the same in both rows, since 70 ticks of 100 ms make 7 seconds; the label
    // shows the bare digits and the accessible name adds the words.
    const Case cases[] = {
        {u"en", 300000, QStringLiteral("Recording, 0:07"),
         QStringLiteral("Tap send to finish. At most 5 min.")},
        {u"pl", 90000, QStringLiteral("Nagrywanie, 0:07"),
         QStringLiteral("Dotknij przycisku wysyłania, aby zakończyć. Najdłużej 2 min.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
        use(c.language);
        setLimit(c.limitMs);
        int sent = 0;
        auto *bar = new VoiceRecorderBar(
            *container, [&] { ++sent; }, [] {}, false, window.get());
        add(bar);
        // Starting: the send control is off and the dot is muted.
        recorder->heldPermission = std::make_shared<Completion>();
        bool started = false;
        auto starting = [&]() -> QCoro::Task<void> {
            co_await recording()->start(QStringLiteral("conv-1"));
            started = true;
        };
        auto running = starting();
        EXPECT_FALSE(bar->sendButton()->isEnabled());
        EXPECT_FALSE(bar->dotLit());
        recorder->heldPermission->complete();
        recorder->heldPermission.reset();
        ASSERT_TRUE(waitUntil([&] { return started; }));
        EXPECT_TRUE(bar->sendButton()->isEnabled());
        EXPECT_TRUE(bar->dotLit());

        for (int i = 0; i < 70; ++i)
            clock->advance(VoiceRecordingController::tick);
        EXPECT_EQ(bar->timeLabel()->text(), QStringLiteral("0:07"));
        EXPECT_EQ(bar->timeLabel()->accessibleName(), c.time);
        EXPECT_EQ(bar->hint()->text(), c.hint);
        Q_EMIT recorder->levelMeasured(0.5);
        EXPECT_EQ(bar->waveform()->bars().last(), 50);
        QTest::mouseClick(bar->sendButton(), Qt::LeftButton);
        EXPECT_EQ(sent, 1);
        // Ends the recording so that the next language can start from an idle controller. The bar
        // is deleted as well, because the next row builds a new one with the other language in
        // scope.
        runSync(recording()->cancel());
        delete bar;
    }
}

TEST_F(VoiceViewsTest, TheRecorderBarSaysWhenTheLimitStoppedIt)
{
    setLimit(90000);
    // With true as the fourth argument the bar offers the slide-up hint and has a lock hint; the
    // bar built with false in the test above asks for a tap on send instead.
    auto *bar = new VoiceRecorderBar(
        *container, [] {}, [] {}, true, window.get());
    add(bar);
    EXPECT_EQ(bar->hint()->text(), QStringLiteral("Slide up to keep recording without holding"));
    ASSERT_NE(bar->lockHint(), nullptr);
    runSync(recording()->start(QStringLiteral("conv-1")));
    // 900 ticks of 100 ms reach the 90000 ms limit exactly, so the controller stops by itself. The
    // bar has to stay and explain this until the recording is sent or deleted.
    for (int i = 0; i < 900; ++i)
        clock->advance(VoiceRecordingController::tick);
    EXPECT_EQ(recording()->state().phase, VoiceRecordingPhase::stopped);
    EXPECT_EQ(bar->hint()->text(),
              QStringLiteral("The recording reached the 2 min limit. Send it or delete it."));
    EXPECT_FALSE(bar->dotLit());
    runSync(recording()->cancel());
}

TEST_F(VoiceViewsTest, ATapStartsTheNoteThereAndADragWaitsUntilItIsCurrent)
{
    const Message note = voiceMessage(QStringLiteral("m1"));
    cache(note);
    auto *content = new VoiceMessageContent(*container, note, false, window.get());
    add(content);
    QWidget *area = content->seekArea();
    EXPECT_EQ(content->timeText(), QStringLiteral("0:10"));
    EXPECT_EQ(area->accessibleName(), QStringLiteral("Voice message, 0:10"));

    // A drag over a note that is not current does nothing.
    QMouseEvent drag(QEvent::MouseMove, QPointF(area->width() / 2.0, 10), QPointF(), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // The event describes a move to the middle with the left button held. The same object is sent
    // again after the tap, so the different outcome comes from the note being current and not from
    // the event.
    QCoreApplication::sendEvent(area, &drag);
    QCoreApplication::processEvents();
    EXPECT_TRUE(player->calls.isEmpty());

    const int x = area->width() * 3 / 4;
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(x, 10));
    ASSERT_TRUE(waitUntil([&] { return !player->calls.isEmpty(); }));
    // Mirrors the position calculation: the place is rounded to whole microseconds, then cut to
    // milliseconds. For a width of 400, x is 300 and the result 7500 ms. For 401, x is still 300,
    // giving 7481297 microseconds and so 7481 ms. Both show as 0:07, as seconds are cut off too.
    const qint64 atMs = std::llround(10000.0 * 1000.0 * x / area->width()) / 1000;
    EXPECT_EQ(player->calls.last(),
              QStringLiteral("play nagranie-20260302-090000.m4a %1").arg(atMs));
    EXPECT_EQ(playback()->state().phase, VoicePlaybackPhase::playing);
    EXPECT_EQ(content->timeText(), QStringLiteral("0:07"));
    EXPECT_DOUBLE_EQ(content->progress(), atMs / 10000.0);
    EXPECT_EQ(area->accessibleName(), QStringLiteral("Played 0:07 of 0:10"));
    EXPECT_EQ(content->playButton()->toolTip(), QStringLiteral("Pause voice message"));

    // Now current, a drag seeks.
    QCoreApplication::sendEvent(area, &drag);
    // A call that starts with seek, not play, shows that the drag moved the running note and did
    // not start it afresh.
    ASSERT_TRUE(waitUntil([&] { return player->calls.last().startsWith(u"seek"); }));
}

TEST_F(VoiceViewsTest, LoadingDisablesThePlayControl)
{
    const Message note = voiceMessage(QStringLiteral("m-uncached")); // it downloads
    auto *content = new VoiceMessageContent(*container, note, true, window.get());
    add(content);
    QTest::mouseClick(content->playButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return playback()->state().phase == VoicePlaybackPhase::loading; }));
    EXPECT_FALSE(content->playButton()->isEnabled());
    EXPECT_TRUE(content->playButton()->busy());
}

TEST_F(VoiceViewsTest, ReportsAFailedOrRefusedPlayInBothLanguages)
{
    struct Case
    {
        const char16_t *language;
        bool inCall;
        QString snack;
    };
    const Case cases[] = {
        {u"en", true, QStringLiteral("Voice messages cannot be recorded or played during a call.")},
        {u"pl", true,
         QStringLiteral(
             "Podczas połączenia nie można nagrywać ani odtwarzać wiadomości głosowych.")},
        {u"en", false,
         QStringLiteral("The recording could not be played. Check the connection to the PBX and "
                        "try again.")},
        {u"pl", false,
         QStringLiteral("Nie udało się odtworzyć nagrania. Sprawdź połączenie z centralą i "
                        "spróbuj ponownie.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.snack.toStdString());
        use(c.language);
        setCallScreen(c.inCall);
        // Each row has a single cause: either the call refuses playback or the player fails. The
        // file is cached below, so a failure cannot come from the download.
        player->failPlay = !c.inCall;
        const Message note = voiceMessage(QStringLiteral("m1"));
        cache(note);
        auto *content = new VoiceMessageContent(*container, note, false, window.get());
        add(content);
        QTest::mouseClick(content->playButton(), Qt::LeftButton);
        // The four texts differ, so a snack left over from an earlier row cannot satisfy the wait.
        ASSERT_TRUE(waitUntil([&] { return snack() == c.snack; })) << snack().toStdString();
        delete content;
    }
}

TEST_F(VoiceViewsTest, Screenshots)
{
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/voice");
    QDir().mkpath(dir);
    const Message mine = voiceMessage(QStringLiteral("m-mine"), 42000);
    const Message theirs = voiceMessage(QStringLiteral("m-theirs"), 7000);
    cache(theirs);
    runSync(recording()->start(QStringLiteral("conv-1")));
    for (int i = 0; i < 40; ++i) {
        // Gives levels between 0.3 and 0.84, since i * 7 modulo 10 runs through 0 to 9 in mixed
        // order. Forty of them fill the live waveform, and the forty ticks make 4 seconds.
        Q_EMIT recorder->levelMeasured(0.3 + 0.6 * ((i * 7) % 10) / 10.0);
        clock->advance(VoiceRecordingController::tick);
    }
    // Sets the received note to 0.4 of its 7000 ms, which is 2800 ms, so the pictures show a
    // partly played waveform beside the untouched one.
    runSync(playback()->seek(theirs, 0.4));
    for (const char16_t *language : {u"en", u"pl"}) {
        for (const bool dark : {false, true}) {
            for (const int width : {1280, 700}) {
                // A new page is made for each of the eight combinations, and its scope is set
                // before its children exist. As a local it takes the views with it at the end of
                // the round.
                QWidget page;
                page.resize(width, 360);
                const PbxTheme &theme = dark ? PbxTheme::dark() : PbxTheme::light();
                setPbxTheme(&page, theme);
                setLocalizationScope(&page, lookupAppLocalizations(language));
                page.setAutoFillBackground(true);
                QPalette palette = page.palette();
                palette.setColor(QPalette::Window, theme.colors.background);
                page.setPalette(palette);
                auto *column = new QVBoxLayout(&page);
                column->setContentsMargins(24, 24, 24, 24);
                column->setSpacing(16);
                auto *ownBubble = new QWidget(&page);
                // A plain child widget does not paint its own background; without this flag the
                // bubble colour set in the palette would not appear.
                ownBubble->setAutoFillBackground(true);
                QPalette own = ownBubble->palette();
                own.setColor(QPalette::Window, theme.colors.ownBubble);
                ownBubble->setPalette(own);
                auto *ownRow = new QHBoxLayout(ownBubble);
                ownRow->addWidget(new VoiceMessageContent(*container, mine, true, ownBubble));
                column->addWidget(ownBubble, 0, Qt::AlignRight);
                column->addWidget(new VoiceMessageContent(*container, theirs, false, &page), 0,
                                  Qt::AlignLeft);
                column->addStretch();
                column->addWidget(new VoiceRecorderBar(
                    *container, [] {}, [] {}, false, &page));
                page.show();
                QCoreApplication::processEvents();
                const QImage image = page.grab().toImage();
                const QString name =
                    QStringLiteral("voice-%1-%2-%3.png")
                        .arg(QString::fromUtf16(language), dark ? u"dark" : u"light")
                        .arg(width);
                EXPECT_TRUE(image.save(dir + u'/' + name));
                QSet<QRgb> colors;
                // Samples every third pixel in both directions, which is enough to tell a drawn
                // page from a blank one. At a scale of 1 the wide page gives 427 * 120 = 51240
                // samples, and more than 20 different colours must be among them.
                for (int y = 0; y < image.height(); y += 3)
                    for (int x = 0; x < image.width(); x += 3)
                        colors.insert(image.pixel(x, y));
                EXPECT_GT(colors.size(), 20) << name.toStdString();
            }
        }
    }
    runSync(recording()->cancel());
}
