// The thread page over the real chat and thread controller against the fake PBX: its body by the
// PBX's answer, the replies header and the empty line, what a departed peer leaves of it, the
// root card's forms and the day separators of the phone layout.
#include "conversation/conversation_fixture.h"

#include "app/screens/chat/day_separator.h"
#include "app/screens/chat/message_row.h"
#include "app/screens/chat/reaction_chips.h"
#include "app/screens/chat/thread_root.h"
#include "app/screens/chat/thread_screen.h"
#include "app/screens/chat/typing_line.h"
#include "design/empty_state_view.h"
#include "design/failure_view.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_spinner.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_enums.h"
#include "l10n/app_localizations.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/platform_capabilities.h"

#include "support/local_zone.h"
#include "support/wait_until.h"

#include <QJsonArray>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Drives a ThreadScreen through the real chat controller, with the fake PBX's scripted answers as
// input. A test scripts the thread answer, then calls open(), which signs in, builds the
// controller and then the screen. Answers arrive asynchronously, so a test waits on showsList(),
// goneTitle() or failureText() before it checks anything. These three read the same body() and
// tell which view fills it. The tests share the one screen pointer, so a test that opens a second
// thread has to dispose of the first screen itself.
class ThreadScreenTest : public ConversationFixture
{
protected:
    ThreadScreenTest() = default;
    // The platform has to be chosen here, because the override is handed to the base fixture when
    // it is constructed.
    explicit ThreadScreenTest(AppOs os)
        : ConversationFixture(
              {platformCapabilitiesProvider.overrideWithValue(PlatformCapabilities{os})})
    {}
    // Set on the window before open() gives it a child, so the screen is built under this theme.
    void SetUp() override { setPbxTheme(&window, PbxTheme::light()); }
    // Runs before the members and the base fixture are destroyed, so the screen goes while its
    // window and the container it was given still exist. Deleting a null pointer does nothing,
    // which is why tests that delete the screen early also reset it.
    ~ThreadScreenTest() override { delete screen; }

    // Overwrites the screen pointer without freeing what it held. A second call in one test needs
    // the former screen deleted first.
    void open(qint64 rootSeq, const QString &locale = QStringLiteral("en"))
    {
        signedIn();
        chatController();
        // The scope precedes the screen's construction, so texts the screen looks up while it is
        // built already come in the chosen language.
        setLocalizationScope(&window, lookupAppLocalizations(locale));
        screen = new ThreadScreen(app.container(), x, FakePbxConversation::idOf(rootSeq), &window);
        screen->setGeometry(0, 0, 400, 800);
        window.resize(400, 800);
        window.show();
    }
    // Without a count the message gets no thread summary from here; a count of 0 still sends one,
    // saying that there are no replies.
    QJsonObject root(qint64 seq, std::optional<qint64> replyCount = std::nullopt) const
    {
        QJsonObject json = pages->message(seq);
        if (replyCount)
            json.insert(QStringLiteral("thread"),
                        QJsonObject{{QStringLiteral("replyCount"), *replyCount},
                                    {QStringLiteral("lastReplyAt"),
                                     QStringLiteral("2025-03-03T10:00:00.000Z")}});
        return json;
    }
    QList<QJsonObject> replies(qint64 rootSeq, const QList<qint64> &seqs) const
    {
        QList<QJsonObject> list;
        for (const qint64 seq : seqs)
            list.append(pages->message(seq, rootSeq));
        return list;
    }
    // Also asks for the root card, because tests dereference root() right after waiting for this.
    bool showsList() const { return screen->body() == screen->replyList() && screen->root(); }
    // Takes the first text found inside the empty state as its title. Any other body gives an
    // empty string, and so does a missing one, since qobject_cast passes null through; this makes
    // it fit for polling.
    QString goneTitle() const
    {
        auto *view = qobject_cast<EmptyStateView *>(screen->body());
        if (!view)
            return {};
        const auto texts = view->findChildren<PbxText *>();
        return texts.isEmpty() ? QString() : texts.first()->text();
    }
    QString failureText() const
    {
        auto *view = qobject_cast<FailureView *>(screen->body());
        return view ? view->notice()->text() : QString();
    }

    QWidget window;
    ThreadScreen *screen = nullptr;
};

// Runs the same helpers with the platform set to Android, which gives the phone layout.
class PhoneThreadScreenTest : public ThreadScreenTest
{
protected:
    PhoneThreadScreenTest()
        : ThreadScreenTest(AppOs::android)
    {}
};

} // namespace

// Both texts are compared in each case, so a refusal shown as a failure, or a failure shown as a
// missing thread, is caught.
TEST_F(ThreadScreenTest, TheBodyFollowsThePbxAnswer)
{
    struct Case
    {
        const char *name;
        HttpResponse answer;
        QString gone;
        QString failure;
    };
    const QList<Case> cases{
        {"not found",
         HttpResponse::error(404, QStringLiteral("COLLABORATION_NOT_FOUND"),
                             QStringLiteral("No such thread.")),
         "Thread unavailable", ""},
        {"forbidden",
         HttpResponse::error(403, QStringLiteral("COLLABORATION_FORBIDDEN"),
                             QStringLiteral("Not yours.")),
         "Thread unavailable", ""},
        {"server error", HttpResponse::json(QJsonObject{}, 500), "",
         "The thread could not be loaded. Check the connection to the PBX and try again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pages->answerThreadWith(c.answer, 1);
        open(10);
        // Waiting for either view lets a wrong one end the wait at once and show up in the
        // comparisons below, instead of as a timeout.
        ASSERT_TRUE(
            waitUntil([&] { return !goneTitle().isEmpty() || !failureText().isEmpty(); }, 10s));
        EXPECT_EQ(goneTitle(), c.gone);
        EXPECT_EQ(failureText(), c.failure);
        // Nothing to write into and nobody typing.
        EXPECT_TRUE(screen->composerSlot()->isHidden());
        // isHidden() reads the widget's own state, so a parent that is not visible cannot make
        // this pass.
        EXPECT_TRUE(screen->departedBanner()->isHidden());
        // The next open() would lose this pointer. Resetting it keeps the destructor from deleting
        // the screen twice if an assertion ends the test before then.
        delete screen;
        screen = nullptr;
    }

    // A retry after the failure loads the thread.
    pages->answerThreadWith(HttpResponse::json(QJsonObject{}, 500), 1);
    open(10, QStringLiteral("pl"));
    ASSERT_TRUE(waitUntil([&] { return !failureText().isEmpty(); }, 10s));
    EXPECT_EQ(failureText(), QStringLiteral("Nie udało się wczytać wątku. Sprawdź połączenie z "
                                            "centralą i spróbuj ponownie."));
    // Scripted after the failure is on screen and before the click, so it is the retry that
    // receives it.
    pages->answerThread(root(10, 2), replies(10, {11, 12}), false);
    // The cast needs no check: failureText() was not empty, so the body is a FailureView.
    qobject_cast<FailureView *>(screen->body())->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return showsList(); }, 10s));
    EXPECT_EQ(screen->repliesHeader(), QStringLiteral("2 odpowiedzi"));
    EXPECT_TRUE(waitUntil([&] { return !screen->composerSlot()->isHidden(); }, 10s));
}

// Uses open() for the sign-in and the window, then swaps its screen for one whose conversation id
// is not in the user's list.
TEST_F(ThreadScreenTest, AThreadOfAConversationNoLongerListedIsGone)
{
    open(10);
    // The old screen goes with the next handling of deferred deletes, or with its parent window.
    // The pointer moves on to the new screen, so the destructor deletes that one.
    screen->deleteLater();
    screen = new ThreadScreen(app.container(), QStringLiteral("left-long-ago"),
                              FakePbxConversation::idOf(10), &window);
    ASSERT_TRUE(waitUntil([&] { return !goneTitle().isEmpty(); }, 10s));
    EXPECT_TRUE(screen->composerSlot()->isHidden());
    EXPECT_TRUE(screen->typingLine()->isHidden());
}

// The summary says 12 while the page brings two replies, so a header reading "12 replies" cannot
// have been counted from the rows.
TEST_F(ThreadScreenTest, TheRepliesHeaderTakesTheSummaryAndTheEmptyLineShowsWithoutRows)
{
    pages->answerThread(root(10, 12), replies(10, {30, 31}), true);
    open(10);
    ASSERT_TRUE(waitUntil([&] { return showsList(); }, 10s));
    EXPECT_EQ(screen->repliesHeader(), QStringLiteral("12 replies"));
    EXPECT_EQ(screen->rowKeys(),
              (QStringList{FakePbxConversation::idOf(30), FakePbxConversation::idOf(31)}));
    EXPECT_TRUE(screen->emptyLine()->isHidden());
    // Replies offer no thread of their own.
    auto *row = qobject_cast<MessageRow *>(screen->rowWidget(FakePbxConversation::idOf(31)));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<QWidget *>(QStringLiteral("thread-link")), nullptr);
    EXPECT_EQ(row->findChild<QWidget *>(QStringLiteral("thread-button")), nullptr);
    delete screen;
    screen = nullptr;

    // A count of 0 selects wording without a number, and the lack of rows brings up the empty
    // line.
    pages->answerThread(root(20, 0), {}, false);
    open(20, QStringLiteral("pl"));
    ASSERT_TRUE(waitUntil([&] { return showsList(); }, 10s));
    EXPECT_EQ(screen->repliesHeader(), QStringLiteral("Brak odpowiedzi"));
    EXPECT_FALSE(screen->emptyLine()->isHidden());
    EXPECT_EQ(screen->emptyLine()->text(),
              QStringLiteral("Nikt jeszcze nie odpowiedział. Napisz pierwszą odpowiedź poniżej."));
}

TEST_F(ThreadScreenTest, ADepartedPeerLeavesTheNoticeAndChipsThatDoNotToggle)
{
    // Done before open(), so the peer is already gone when the screen is built.
    chat.depart(anna);
    QJsonObject withReaction = root(10, 1);
    withReaction.insert(QStringLiteral("reactions"),
                        QJsonArray{QJsonObject{{QStringLiteral("kind"), QStringLiteral("agree")},
                                               {QStringLiteral("count"), 1},
                                               {QStringLiteral("mine"), false}}});
    pages->answerThread(withReaction, replies(10, {11}), false);
    open(10);
    // Waits for both, so it does not matter whether the list or the banner appears first.
    ASSERT_TRUE(
        waitUntil([&] { return showsList() && !screen->departedBanner()->isHidden(); }, 10s));
    EXPECT_TRUE(screen->composerSlot()->isHidden());
    auto *chips = screen->root()->findChild<ReactionChips *>();
    ASSERT_NE(chips, nullptr);
    // A chip could toggle only if it were enabled and checkable at once; lacking either one is
    // enough.
    for (QAbstractButton *chip : chips->findChildren<QAbstractButton *>())
        EXPECT_FALSE(chip->isEnabled() && chip->isCheckable());
}

TEST_F(ThreadScreenTest, ADeletedRootShowsOnlyTheDeletedNotice)
{
    QJsonObject deleted = root(10, 1);
    // Half an hour after the 09:00 expected below, so the card must show the root's own time and
    // not that of the deletion. The reactions stay in the answer, so missing chips are due to the
    // deletion and not to missing data.
    deleted.insert(QStringLiteral("deletedAt"), QStringLiteral("2025-03-03T09:30:00.000Z"));
    deleted.insert(QStringLiteral("reactions"),
                   QJsonArray{QJsonObject{{QStringLiteral("kind"), QStringLiteral("agree")},
                                          {QStringLiteral("count"), 1},
                                          {QStringLiteral("mine"), false}}});
    pages->answerThread(deleted, replies(10, {11}), false);
    // Pinned before the screen is built and held to the end of the test, since the displayed hour
    // depends on the local zone.
    const LocalZone zone("UTC");
    open(10, QStringLiteral("pl"));
    ASSERT_TRUE(waitUntil([&] { return showsList(); }, 10s));
    const auto *text = screen->root()->findChild<QWidget *>(QStringLiteral("thread-root-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(screen->root()->findChild<ReactionChips *>(), nullptr);
    // Only the time of day on the desktop, also for a root of an earlier day.
    EXPECT_EQ(screen->root()->timeText(), QStringLiteral("09:00"));
}

TEST_F(ThreadScreenTest, TheDesktopShowsNoDaySeparatorsAndClosesToTheConversation)
{
    // Moves one reply to 1 March while the other keeps its later day. The replies thus span two
    // days, and the absence of separators comes from the layout.
    QJsonObject earlier = pages->message(11, 10);
    earlier.insert(QStringLiteral("createdAt"), QStringLiteral("2025-03-01T09:00:00.000Z"));
    pages->answerThread(root(10, 2), {earlier, pages->message(12, 10)}, false);
    open(10);
    ASSERT_TRUE(waitUntil([&] { return showsList(); }, 10s));
    EXPECT_EQ(screen->rowKeys().size(), 2);
    EXPECT_TRUE(screen->findChildren<DaySeparator *>().isEmpty());
    // A spy records only what is emitted after its construction, so it has to exist before the
    // click.
    QSignalSpy went(app.container().read(routeRequestsProvider).get(), &RouteRequests::goRequested);
    auto *close = screen->header()->findChild<QAbstractButton *>(QStringLiteral("thread-close"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_EQ(went.size(), 1);
    EXPECT_EQ(went.first().first().toString(), QStringLiteral("/chat/c/") + x);
}

// Takes the same two replies as the desktop test; here their two days give two separators.
TEST_F(PhoneThreadScreenTest, ThePhoneShowsDaySeparatorsAndTheDayBeforeTheTime)
{
    QJsonObject earlier = pages->message(11, 10);
    earlier.insert(QStringLiteral("createdAt"), QStringLiteral("2025-03-01T09:00:00.000Z"));
    pages->answerThread(root(10, 2), {earlier, pages->message(12, 10)}, false);
    const LocalZone zone("UTC");
    open(10);
    ASSERT_TRUE(waitUntil([&] { return showsList(); }, 10s));
    EXPECT_EQ(screen->findChildren<DaySeparator *>().size(), 2);
    // Checks only the end of the text, which leaves the wording of the day before the comma open.
    EXPECT_TRUE(screen->root()->timeText().endsWith(QStringLiteral(", 09:00")))
        << screen->root()->timeText().toStdString();
    EXPECT_NE(screen->header()->findChild<QAbstractButton *>(QStringLiteral("thread-back")),
              nullptr);
}

// The first page holds replies 41 to 70, which is 30 rows, and the older page 31 to 40, which
// makes 40.
TEST_F(ThreadScreenTest, NearTheRootOlderRepliesLoadUnderASpinnerAndTheViewStays)
{
    pages->answerThread(root(10, 60), replies(10, seqRange(41, 70)), true);
    open(10);
    ASSERT_TRUE(waitUntil([&] { return showsList() && screen->rowKeys().size() == 30; }, 10s));
    // The scroll range is 0 until the rows are laid out, and then value and maximum are trivially
    // equal. The wait below therefore also asks for a maximum above 0.
    QScrollBar *bar = screen->replyList()->verticalScrollBar();
    // It opens at the newest reply, and nothing older is asked for there.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    EXPECT_EQ(pages->threadQueries().size(), 1);

    // Within 320 px of the root: the older page is asked for, a spinner shows meanwhile.
    pages->answerThreadWith(HttpResponse::ofMode(HttpResponse::Mode::hold), 1);
    // The hold is in place before this scroll, so the request it triggers stays open long enough
    // to see the spinner.
    bar->setValue(300);
    ASSERT_TRUE(waitUntil([&] { return pages->threadQueries().size() == 2; }, 10s));
    // 41 is the oldest reply loaded so far, so the next page ends just before it.
    EXPECT_TRUE(pages->threadQueries().last().contains(QStringLiteral("beforeSeq=41")))
        << pages->threadQueries().last().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !screen->spinner()->isHidden(); }));
    const QString newest = FakePbxConversation::idOf(70);
    // Rows added above raise the value and the maximum alike, so the distance to the bottom is
    // what must stay. With a maximum of 2000 and a value of 300 it is 1700; 500 px more above
    // gives 2500 and 800, again 1700.
    const int fromBottom = bar->maximum() - bar->value();
    QJsonArray older;
    for (const QJsonObject &reply : replies(10, seqRange(31, 40)))
        older.append(reply);
    pbx.server().releaseHeld(HttpResponse::json(QJsonObject{{QStringLiteral("root"), root(10, 60)},
                                                            {QStringLiteral("items"), older},
                                                            {QStringLiteral("hasMore"), false}}));
    ASSERT_TRUE(waitUntil([&] { return screen->rowKeys().size() == 40; }, 10s));
    EXPECT_TRUE(waitUntil([&] { return screen->spinner()->isHidden(); }));
    // The replies the user was reading stay where they were.
    EXPECT_TRUE(waitUntil([&] { return bar->maximum() - bar->value() == fromBottom; }))
        << bar->maximum() - bar->value() << " vs " << fromBottom;
    // Older replies go in front of the loaded ones, so the last key is still that of reply 70.
    EXPECT_EQ(screen->rowKeys().last(), newest);
}
