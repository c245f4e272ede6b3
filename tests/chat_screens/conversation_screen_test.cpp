// The conversation page over the real chat, conversation controller and cache against the fake
// PBX: which body it shows, the read marks and calls-seen marks it sends, the jumps it serves,
// what a departed peer leaves of it and the snacks of failed downloads.
#include "conversation/conversation_fixture.h"

#include "app/screens/chat/conversation_screen.h"
#include "app/screens/chat/conversation_timeline.h"
#include "app/screens/chat/thread_skeleton.h"
#include "app/screens/chat/typing_line.h"
#include "design/empty_state_view.h"
#include "design/failure_view.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_snack.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/active_conversation.h"
#include "features/chat/conversation/chat_jump.h"
#include "features/chat/conversation/conversation_controller.h"
#include "l10n/app_localizations.h"
#include "platform/lifecycle/app_lifecycle.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QTest>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

class ConversationScreenTest : public ConversationFixture
{
protected:
    // The theme is put on window before any page exists, because open() builds the page as a child
    // of it.
    void SetUp() override { setPbxTheme(&window, PbxTheme::light()); }
    // Deleting null does nothing, so a test may remove the page itself as long as it resets screen
    // to nullptr. Otherwise the page would be deleted twice.
    ~ConversationScreenTest() override { delete screen; }

    // Builds the page and returns without waiting for any content. It does not delete an earlier
    // page but overwrites the pointer, so a test that opens a second one deletes the first
    // beforehand.
    void open(const QString &id, const QString &locale = QStringLiteral("en"))
    {
        setLocalizationScope(&window, lookupAppLocalizations(locale));
        screen = new ConversationScreen(app.container(), id, &window);
        screen->setGeometry(0, 0, 1280, 800);
        window.resize(1280, 800);
        window.show();
    }
    // Signed in with x's newest page answered with `seqs`, the page open once they show.
    void openWith(const QList<qint64> &seqs)
    {
        signedIn();
        chatController();
        // The answer is prepared before the page opens, since opening is what makes it ask for
        // messages. The list must not be empty, because the wait below looks for the row of its
        // last seq.
        pages->answerMessages(seqs, false);
        open(x);
        ASSERT_TRUE(waitUntil(
            [&] { return screen->timeline()->rowWidget(FakePbxConversation::idOf(seqs.last())); },
            10s));
    }
    // The title and body of the view in the page's body, when it is an empty state.
    QStringList emptyTexts() const
    {
        // The cast gives null for any other kind of body. The empty list then doubles as "not an
        // empty state", which lets tests wait on it.
        auto *view = qobject_cast<EmptyStateView *>(screen->body());
        if (!view)
            return {};
        QStringList texts;
        for (const PbxText *text : view->emptyState()->findChildren<PbxText *>())
            texts << text->text();
        // Only the first two texts count, title then body; later ones in the view are cut off.
        // With fewer than two, mid() returns what there is.
        return texts.mid(0, 2);
    }
    QString failureText() const
    {
        // An empty string stands for a body that is not a failure view, so tests can wait for the
        // text to appear.
        auto *view = qobject_cast<FailureView *>(screen->body());
        return view ? view->notice()->text() : QString();
    }
    QString readPath(const QString &id) const
    {
        return QStringLiteral("/api/v1/mobile/chat/conversations/%1/read").arg(id);
    }
    // The seqs of the read marks the PBX received for x.
    QList<qint64> readMarks()
    {
        // The seqs keep the order in which the requests came in. Tests compare the whole list, so
        // a repeated mark fails them just as a missing one does.
        QList<qint64> seqs;
        for (const HttpRequest &r : pbx.server().requestsTo(readPath(x)))
            seqs.append(r.json()[QStringLiteral("uptoSeq")].toInteger());
        return seqs;
    }
    void arrive(qint64 seq)
    {
        // Hands the message to the chat controller directly, then waits until its row is on the
        // page. A test that goes on from here knows the message is shown, not just received.
        runSync(chatController()->messageArrived(Message::fromJson(pages->message(seq)), true));
        ASSERT_TRUE(waitUntil(
            [&] { return screen->timeline()->rowWidget(FakePbxConversation::idOf(seq)); }, 10s));
    }
    // Lets the queued steps of the page run.
    void settle()
    {
        // Handling one event can queue another, so a single pass may not be enough. Tests use this
        // before checking that nothing happened, a condition that cannot be waited for.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QWidget window;
    ConversationScreen *screen = nullptr;
};

} // namespace

TEST_F(ConversationScreenTest, GoneBeforeAndOnceTheListIsLoaded)
{
    // Opened before signing in, so the page cannot yet tell a conversation that is missing from
    // one that is not loaded. It may only say that the conversation is gone after the list
    // arrives.
    open(QStringLiteral("no-such-conversation"));
    // Before the list: a plain bar and no composer.
    EXPECT_EQ(screen->header()->objectName(), QStringLiteral("empty-header"));
    EXPECT_TRUE(screen->composerSlot()->isHidden());
    signedIn();
    chatController();
    ASSERT_TRUE(waitUntil([&] { return !emptyTexts().isEmpty(); }, 10s));
    EXPECT_EQ(emptyTexts(),
              (QStringList{"This conversation is gone",
                           "You no longer have access to this conversation. It may have been "
                           "closed, or you were removed from the group."}));
    EXPECT_TRUE(screen->composerSlot()->isHidden());
    EXPECT_TRUE(screen->typingLine()->isHidden());
}

TEST_F(ConversationScreenTest, SkeletonWhileTheFirstPageIsOnItsWay)
{
    signedIn();
    chatController();
    // The request for messages gets no reply, which holds the page in its loading state for the
    // checks below.
    pages->answerMessagesWith(HttpResponse::ofMode(HttpResponse::Mode::silent), -1);
    open(x);
    // The header stops being the plain one once the conversation is known. From then on only the
    // messages are outstanding, so the skeleton can be put down to them.
    ASSERT_TRUE(waitUntil([&] { return screen->header()->objectName() != "empty-header"; }, 10s));
    settle();
    // The skeleton belongs to the timeline and is not a body of its own, so the body must already
    // be the timeline.
    EXPECT_EQ(screen->body(), screen->timeline());
    EXPECT_FALSE(screen->timeline()->skeleton()->isHidden());
}

TEST_F(ConversationScreenTest, FailureTextsFollowTheLinkAndRetryReloads)
{
    signedIn();
    chatController();
    pages->answerMessagesWith(HttpResponse::json(QJsonObject{}, 500), 1);
    open(x, QStringLiteral("pl"));
    ASSERT_TRUE(waitUntil([&] { return !failureText().isEmpty(); }, 10s));
    EXPECT_EQ(failureText(), QStringLiteral("Nie udało się odczytać wiadomości."));
    // Only the link changes here, with no new request from the test: the failure already on screen
    // has to switch its text.
    chatController()->setLink(ChatLink::offline);
    EXPECT_TRUE(waitUntil([&] {
        return failureText() ==
               "Brak połączenia z centralą. Wiadomości pojawią się, gdy połączenie wróci.";
    }));
    chatController()->setLink(ChatLink::live);

    // The good answer has to be in place before the click, because the retry sends its request in
    // response to it.
    pages->answerMessages(seqRange(1, 3), false);
    // Fetched only now, so the button clicked is that of the view on the page after the text has
    // changed.
    auto *failure = qobject_cast<FailureView *>(screen->body());
    ASSERT_NE(failure, nullptr);
    failure->retryButton()->click();
    EXPECT_TRUE(waitUntil(
        [&] { return screen->timeline()->rowWidget(FakePbxConversation::idOf(3)) != nullptr; },
        10s));
    EXPECT_EQ(screen->body(), screen->timeline());
}

TEST_F(ConversationScreenTest, EmptyTextsNameThePeerOrTheGroup)
{
    const QString g =
        chat.addConversation(QStringLiteral("group"), {anna, ben}, QStringLiteral("Sales"));
    signedIn();
    chatController();
    // The empty answer serves both pages opened below.
    pages->answerMessages(QList<qint64>{}, false);
    open(x, QStringLiteral("pl"));
    EXPECT_TRUE(waitUntil(
        [&] {
            // A direct conversation names its peer, while the group's text further down says "the
            // group" and leaves out its title, Sales.
            return emptyTexts() ==
                   QStringList{"Tu zacznie się rozmowa", "Napisz pierwszą wiadomość do: Anna."};
        },
        10s))
        << emptyTexts().join(u'|').toStdString();
    // The first page has to go before open() overwrites the pointer, or nothing would delete it
    // until window does.
    delete screen;
    screen = nullptr;
    open(g);
    EXPECT_TRUE(waitUntil(
        [&] {
            return emptyTexts() == QStringList{"The conversation starts here",
                                               "Write the first message to the group."};
        },
        10s))
        << emptyTexts().join(u'|').toStdString();
}

TEST_F(ConversationScreenTest, OneReadMarkPerNewestMessageWhileInFront)
{
    openWith(seqRange(1, 5));
    // Five messages give one mark with the newest seq, 5, and not one mark for each message.
    ASSERT_TRUE(waitUntil([&] { return readMarks() == QList<qint64>{5}; }, 10s));
    arrive(6);
    ASSERT_TRUE(waitUntil([&] { return readMarks() == (QList<qint64>{5, 6}); }, 10s));

    // In the background nothing is marked until the app is in front again.
    app.lifecycle->set(AppLifecycleState::paused);
    arrive(7);
    // arrive() has already seen the row of message 7, so the page shows it. These extra passes
    // give a wrong mark the chance to turn up before the check.
    settle();
    EXPECT_EQ(readMarks(), (QList<qint64>{5, 6}));
    app.lifecycle->set(AppLifecycleState::resumed);
    ASSERT_TRUE(waitUntil([&] { return readMarks() == (QList<qint64>{5, 6, 7}); }, 10s));
    // Runs the queued steps once more, so that a second mark for 7 after the return to the front
    // would show in the list.
    settle();
    EXPECT_EQ(readMarks(), (QList<qint64>{5, 6, 7}));
}

TEST_F(ConversationScreenTest, AJumpForThisConversationLoadsAroundItsSeqAndMarksNothing)
{
    openWith(seqRange(61, 80));
    ASSERT_TRUE(waitUntil([&] { return readMarks() == QList<qint64>{80}; }, 10s));
    ChatJump *jump = app.container().read(chatJumpProvider);
    // One for another conversation stays pending.
    jump->request(y, 4);
    settle();
    EXPECT_EQ(jump->state(), (PendingJump{y, 4}));

    // The window from 20 to 40 lies wholly below the page loaded at first, 61 to 80, so message 30
    // cannot be reached without a new request.
    pages->answerMessages(seqRange(20, 40), true, true);
    jump->request(x, 30);
    ASSERT_TRUE(waitUntil(
        [&] {
            // The controller's state tells that the jump was served; the row and its place are
            // checked separately below.
            return app.container().read(conversationControllerProvider(x))->state().aroundSeq == 30;
        },
        10s));
    // A served jump is cleared, unlike the one for y above. That also lets the same target be
    // requested again later in this test.
    EXPECT_EQ(jump->state(), std::nullopt);
    EXPECT_TRUE(pages->messageQueries().last().contains(QStringLiteral("aroundSeq=30")))
        << pages->messageQueries().last().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return screen->timeline()->rowWidget(FakePbxConversation::idOf(30)) != nullptr; }));
    settle();
    // The window does not reach the newest message: no read mark.
    EXPECT_EQ(readMarks(), QList<qint64>{80});
    // The target stands at the bottom of the list.
    ConversationTimeline *timeline = screen->timeline();
    // QRect::bottom() is the last row of pixels inside, so 1 is added to get the edge: a row at
    // 740 with height 60 has bottom() 799 and ends at 800. A missing row gives -1, which no height
    // can equal.
    const auto bottomOfTarget = [&] {
        QWidget *row = timeline->rowWidget(FakePbxConversation::idOf(30));
        return row ? row->geometry().bottom() + 1 : -1;
    };
    ASSERT_TRUE(waitUntil([&] { return bottomOfTarget() == timeline->height(); }));

    // Scrolled away, the same message asked for again stands at the bottom once more.
    timeline->scrollBy(-200);
    // Proves that the scroll moved the target. Without this, the final wait could pass at once
    // even if the second jump did nothing.
    ASSERT_NE(bottomOfTarget(), timeline->height());
    pages->answerMessages(seqRange(20, 40), true, true);
    jump->request(x, 30);
    EXPECT_TRUE(waitUntil([&] { return bottomOfTarget() == timeline->height(); }, 10s))
        << bottomOfTarget() << " vs " << timeline->height();
}

TEST_F(ConversationScreenTest, ADepartedPeerLeavesABannerInsteadOfTheComposer)
{
    // Anna leaves before the page opens, so her state is already departed when the chat loads.
    chat.depart(anna);
    openWith(seqRange(1, 3));
    ASSERT_TRUE(waitUntil([&] { return !screen->departedBanner()->isHidden(); }, 10s));
    EXPECT_TRUE(screen->composerSlot()->isHidden());
    // A second page on the same window, for a conversation whose peer is still there. It shows
    // that the banner and the hidden composer depend on the peer and not on the whole chat.
    auto *other = new ConversationScreen(app.container(), y, &window);
    ASSERT_TRUE(waitUntil([&] { return !other->composerSlot()->isHidden(); }, 10s));
    EXPECT_TRUE(other->departedBanner()->isHidden());
    delete other;
}

TEST_F(ConversationScreenTest, TheOpenConversationIsActiveUntilThePageGoes)
{
    openWith(seqRange(1, 2));
    ActiveConversation *active = app.container().read(activeConversationProvider);
    ASSERT_TRUE(waitUntil([&] { return active->state() == x; }));
    delete screen;
    // Keeps the fixture's destructor from deleting the page again.
    screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return active->state() == std::nullopt; }));
}

TEST_F(ConversationScreenTest, OneSnackPerNewlyFailedDownload)
{
    openWith(seqRange(1, 2));
    // Each transfer has the same file name, so only the id, the kind and the status can decide
    // whether a new snack is due.
    const auto download = [](const QString &id, FileTransferStatus status) {
        Transfer t;
        t.id = id;
        t.kind = TransferKind::download;
        t.name = QStringLiteral("plan.pdf");
        t.status = status;
        return t;
    };
    // Snacks are looked up in the overlay layer of the window, not among the children of the page.
    PbxOverlayLayer *layer = PbxOverlayLayer::of(&window);
    transfers()->put(download(QStringLiteral("t1"), FileTransferStatus::running));
    settle();
    EXPECT_EQ(layer->snack(), nullptr);
    transfers()->put(download(QStringLiteral("t1"), FileTransferStatus::failed));
    ASSERT_TRUE(waitUntil([&] { return layer->snack() != nullptr; }));
    // A QPointer turns null if the snack is deleted, so the later comparisons never use a dangling
    // address.
    const QPointer<PbxSnack> first = layer->snack();
    EXPECT_FALSE(first->text().isEmpty());
    // The same failure again, or an upload failing, shows nothing new.
    Transfer upload = download(QStringLiteral("u1"), FileTransferStatus::failed);
    upload.kind = TransferKind::upload;
    transfers()->put(upload);
    transfers()->put(download(QStringLiteral("t1"), FileTransferStatus::failed));
    settle();
    // Comparing pointers tells a snack that stayed from a new one, even if both had the same text.
    EXPECT_EQ(layer->snack(), first.data());
    // A different id makes this a new failure, although the name and status match those of t1.
    transfers()->put(download(QStringLiteral("t2"), FileTransferStatus::failed));
    ASSERT_TRUE(waitUntil([&] { return layer->snack() != first.data(); }));
}
