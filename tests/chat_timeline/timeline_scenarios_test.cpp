// The timeline over the real chat, conversation controller and outbox against the fake PBX:
// rows arriving at either end keep what the user sees in place, the bottom is followed, a jump
// is anchored and "Go to the latest" returns.
#include "conversation/conversation_fixture.h"

#include "app/screens/chat/conversation_timeline.h"
#include "app/screens/chat/message_bubble.h"
#include "app/screens/chat/message_row.h"
#include "app/screens/chat/thread_skeleton.h"
#include "design/pbx_button.h"
#include "design/pbx_theme.h"
#include "features/chat/conversation/conversation_controller.h"
#include "features/chat/outbox/chat_outbox.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/platform_capabilities.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QPointer>
#include <QTest>
#include <QWheelEvent>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

class TimelineTest : public ConversationFixture
{
protected:
    TimelineTest() = default;
    explicit TimelineTest(AppOs os)
        : ConversationFixture(
              {platformCapabilitiesProvider.overrideWithValue(PlatformCapabilities{os})})
    {}
    void SetUp() override
    {
        window.resize(1280, 800);
        setPbxTheme(&window, PbxTheme::light());
        setLocalizationScope(&window, lookupAppLocalizations(u"en"));
    }
    ~TimelineTest() override { delete timeline; }

    // Signed in, the newest page answered with `seqs`, the timeline shown once they are.
    void open(const QList<qint64> &seqs, bool hasMore)
    {
        signedIn();
        pages->answerMessages(seqs, hasMore);
        timeline = new ConversationTimeline(app.container(), x, &window);
        // Nothing cached: the placeholder stands until the first page.
        EXPECT_FALSE(timeline->skeleton()->isHidden());
        timeline->setGeometry(window.rect());
        window.show();
        ASSERT_TRUE(waitUntil([&] { return row(seqs.last()) != nullptr; }, 10s));
        // The placeholder went with the first page.
        EXPECT_TRUE(timeline->skeleton()->isHidden());
        ASSERT_TRUE(waitUntil([&] { return bottomOf(seqs.last()) == timeline->height(); }));
    }
    QWidget *row(qint64 seq) const { return timeline->rowWidget(FakePbxConversation::idOf(seq)); }
    int topOf(qint64 seq) const { return row(seq) ? row(seq)->geometry().top() : -1; }
    int bottomOf(qint64 seq) const
    {
        return row(seq) ? row(seq)->geometry().top() + row(seq)->height() : -1;
    }
    // Wheel notches away from the user (older rows), or towards them when negative.
    void wheel(int notches)
    {
        const QPointF at(640, 400);
        QWheelEvent event(at, timeline->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(timeline, &event);
    }
    void arrive(qint64 seq)
    {
        runSync(chatController()->messageArrived(Message::fromJson(pages->message(seq)), true));
    }
    QString messagesPath() const
    {
        return QStringLiteral("/v1/mobile/chat/conversations/") + x + QStringLiteral("/messages");
    }
    ConversationController *conversation()
    {
        return app.container().read(conversationControllerProvider(x));
    }

    // At the bottom a live message stays in view; 600 px up nothing moves as the next one
    // arrives, and "New messages" brings the bottom back.
    void followsTheBottom()
    {
        open(seqRange(1, 60), false);
        EXPECT_TRUE(timeline->atBottom());
        arrive(61);
        ASSERT_TRUE(waitUntil([&] { return bottomOf(61) == timeline->height(); }));
        EXPECT_EQ(timeline->anchorKey(), FakePbxConversation::idOf(61));
        EXPECT_EQ(timeline->floatingButton(), nullptr);

        // Ten notches up: 600 px away from the bottom.
        wheel(10);
        EXPECT_FALSE(timeline->atBottom());
        const int watched = topOf(55);
        ASSERT_GE(watched, 0);
        arrive(62);
        ASSERT_TRUE(waitUntil([&] { return timeline->rows().size() == 63; }));
        EXPECT_EQ(topOf(55), watched);
        ASSERT_NE(timeline->floatingButton(), nullptr);
        EXPECT_EQ(timeline->floatingButton()->text(), QStringLiteral("New messages"));

        timeline->floatingButton()->click();
        ASSERT_TRUE(waitUntil([&] { return bottomOf(62) == timeline->height(); }));
        EXPECT_TRUE(timeline->atBottom());
        EXPECT_EQ(timeline->floatingButton(), nullptr);
    }

    // A jump to a seq not loaded yet anchors and highlights it once its row is there; "Go to the
    // latest" returns to the newest page at the bottom.
    void jumpsAndReturns()
    {
        open(seqRange(41, 80), true);
        pages->answerMessages(seqRange(10, 49), true, true);
        unawaited(conversation()->loadAround(30), ignoreTaskError);
        ASSERT_TRUE(
            waitUntil([&] { return row(30) != nullptr && bottomOf(30) == timeline->height(); }));
        auto *target = qobject_cast<MessageRow *>(row(30));
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(target->bubble()->highlighted());
        EXPECT_EQ(target->bubble()->border(),
                  std::make_pair(qreal(2), pbxColorsOf(target->bubble()).focus));
        EXPECT_FALSE(timeline->atBottom());
        ASSERT_NE(timeline->floatingButton(), nullptr);
        EXPECT_EQ(timeline->floatingButton()->text(), QStringLiteral("Go to the latest"));

        pages->answerMessages(seqRange(41, 80), true);
        timeline->floatingButton()->click();
        ASSERT_TRUE(
            waitUntil([&] { return row(80) != nullptr && bottomOf(80) == timeline->height(); }));
        EXPECT_TRUE(timeline->atBottom());
        EXPECT_EQ(timeline->floatingButton(), nullptr);
    }

    QWidget window;
    ConversationTimeline *timeline = nullptr;
};

class PhoneTimelineTest : public TimelineTest
{
protected:
    PhoneTimelineTest()
        : TimelineTest(AppOs::android)
    {}
};

TEST_F(TimelineTest, AtTheBottomALiveMessageStaysInViewAndAwayFromItNothingMoves)
{
    followsTheBottom();
}

TEST_F(PhoneTimelineTest, AtTheBottomALiveMessageStaysInViewAndAwayFromItNothingMoves)
{
    followsTheBottom();
}

TEST_F(TimelineTest, AJumpHighlightsItsTargetWhenItArrivesAndGoToTheLatestReturns)
{
    jumpsAndReturns();
}

TEST_F(PhoneTimelineTest, AJumpHighlightsItsTargetWhenItArrivesAndGoToTheLatestReturns)
{
    jumpsAndReturns();
}

TEST_F(TimelineTest, AnOlderPageLandsAboveWithoutMovingAnythingAndTheBottomIsFoundAgain)
{
    open(seqRange(41, 80), true);
    pages->answerMessages(seqRange(1, 40), false);
    // Up until the oldest row is within 320 px of the top: the older page is asked for.
    for (int i = 0; i < 100 && !row(1) && timeline->rows().size() < 80; ++i) {
        wheel(2);
        if (pages->messageQueries().size() >= 2)
            break;
    }
    ASSERT_TRUE(waitUntil([&] { return pages->messageQueries().size() >= 2; }));
    EXPECT_TRUE(pages->messageQueries().last().contains(QStringLiteral("beforeSeq=41")))
        << pages->messageQueries().last().toStdString();
    const int watched = topOf(45);
    ASSERT_NE(row(45), nullptr);
    ASSERT_TRUE(waitUntil([&] { return timeline->rows().size() == 81; }));
    EXPECT_EQ(topOf(45), watched);

    // Back down: within 32 px of the newest row the list is at the bottom again.
    for (int i = 0; i < 200 && !timeline->atBottom(); ++i)
        wheel(-1);
    EXPECT_TRUE(timeline->atBottom());
    ASSERT_TRUE(waitUntil([&] { return bottomOf(80) == timeline->height(); }));
}

TEST_F(TimelineTest, APendingBubbleBecomesTheDeliveredMessageInTheSameWidget)
{
    open(seqRange(1, 20), false);
    // The PBX is busy for the first post, so the message stays unsent until the next try.
    chat.failWith("POST", messagesPath(),
                  HttpResponse::error(503, QStringLiteral("CHAT_BUSY"), QStringLiteral("Busy.")),
                  1);
    runSync(chatController()->outbox().send(x, {}, OutgoingContent{.text = QStringLiteral("hi")}));
    ASSERT_TRUE(waitUntil([&] { return !chatController()->state().outbox.isEmpty(); }));
    const QString key = chatController()->state().outbox.first().clientMessageId;
    ASSERT_TRUE(waitUntil([&] { return timeline->rowWidget(key) != nullptr; }));
    QPointer<MessageRow> pending = qobject_cast<MessageRow *>(timeline->rowWidget(key));
    ASSERT_TRUE(pending);
    EXPECT_TRUE(pending->row().bubble.pending.has_value());
    ASSERT_TRUE(waitUntil([&] { return chatController()->state().outbox.first().attempts == 1; }));
    EXPECT_EQ(pending->geometry().bottom() + 1, timeline->height());

    // Five seconds on the outbox tries again; the PBX's copy replaces the pending one.
    app.clock.advance(5s);
    ASSERT_TRUE(
        waitUntil([&] { return pending && pending->row().bubble.message.has_value(); }, 20s));
    EXPECT_EQ(timeline->rowWidget(key), pending.data());
    EXPECT_EQ(pending->row().bubble.key, key);
}

TEST_F(TimelineTest, RetryReachesThePbxWithTheSameClientMessageId)
{
    open(seqRange(1, 20), false);
    chat.failWith("POST", messagesPath(),
                  HttpResponse::error(422, QStringLiteral("CHAT_MESSAGE_TOO_LONG"),
                                      QStringLiteral("Too long.")),
                  1);
    runSync(
        chatController()->outbox().send(x, {}, OutgoingContent{.text = QStringLiteral("long")}));
    ASSERT_TRUE(waitUntil([&] {
        const auto &outbox = chatController()->state().outbox;
        return !outbox.isEmpty() && outbox.first().failed;
    }));
    const QString key = chatController()->state().outbox.first().clientMessageId;
    ASSERT_TRUE(waitUntil([&] {
        auto *r = qobject_cast<MessageRow *>(timeline->rowWidget(key));
        return r && r->failedStatus() != nullptr;
    }));
    auto *failed = qobject_cast<MessageRow *>(timeline->rowWidget(key));
    auto *retry = failed->findChild<PbxButton *>(QStringLiteral("retry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QJsonObject &m : chat.messagesOf(x))
                if (m.value(QStringLiteral("clientMessageId")).toString() == key)
                    return true;
            return false;
        },
        20s));
    ASSERT_TRUE(waitUntil(
        [&] {
            auto *r = qobject_cast<MessageRow *>(timeline->rowWidget(key));
            return r && r->row().bubble.message.has_value();
        },
        20s));
}

} // namespace
