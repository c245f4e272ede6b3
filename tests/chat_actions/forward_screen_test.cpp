// The forward screen over the real chat against the fake PBX: choosing up to five targets, the
// search, the comment, and forwards that reach only some targets or none, retried with the same
// client message id until every target has its one copy.
#include "conversation/conversation_fixture.h"

#include "app/screens/chat/forward_screen.h"
#include "app/screens/chat/forward_target_row.h"
#include "design/pbx_button.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_search_field.h"
#include "design/pbx_snack.h"
#include "design/pbx_text.h"
#include "design/pbx_text_area.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_api.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"

#include "support/wait_until.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QTest>
#include <QUuid>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Drives the forward screen through its widgets and checks both what it shows and what the fake
// PBX received. The constructor fills the fake with conversations and one message to forward;
// open() then signs in on its first call, shows the screen and leaves a coroutine waiting for it
// to close, which sets the closed flag. Tests tap rows, press the send button and wait on that
// flag after full success, or on failed() and error() when the screen stays open. Anything the
// screen should find at sign-in has to be put into the fake before open().
class ForwardScreenTest : public ConversationFixture
{
protected:
    ForwardScreenTest()
    {
        window.resize(1280, 800);
        setPbxTheme(&window, PbxTheme::light());
        setLocalizationScope(&window, lookupAppLocalizations(u"en"));
        group = chat.addConversation(QStringLiteral("group"), {anna, ben},
                                     QStringLiteral("Sales team"));
        // The tests address these by index: 0 is Cara, 1 Łukasz Żuk, 2 Eve and 3 Filip.
        for (const QString &name : {QStringLiteral("Cara"), QStringLiteral("Łukasz Żuk"),
                                    QStringLiteral("Eve"), QStringLiteral("Filip")})
            others.append(chat.addConversation(QStringLiteral("direct"),
                                               {chat.addPerson(name, QStringLiteral("110"))}));
        const QString dora = chat.addPerson(QStringLiteral("Dora"), QStringLiteral("105"));
        for (qsizetype i = 0; i < chat.people.size(); ++i) {
            // A QJsonArray hands out its objects by value, so the changed person has to be put
            // back with replace() or the state would be lost.
            QJsonObject person = chat.people.at(i).toObject();
            if (person.value(QStringLiteral("id")).toString() == dora) {
                person.insert(QStringLiteral("state"), QStringLiteral("departed"));
                chat.people.replace(i, person);
            }
        }
        // The other member has left, which makes this the read-only row that no tap can choose.
        departed = chat.addConversation(QStringLiteral("direct"), {dora});
        // The mention is stored in its raw form; the preview test expects it to read "@everyone".
        source = chat.addMessage(y, ben, QStringLiteral("The plan for <@all>"));
    }

    void start()
    {
        // Some tests open the screen several times in a loop, but signing in and waiting for the
        // list belong to the first time only.
        if (started)
            return;
        started = true;
        signedIn();
        // Eight are the group, the four direct conversations, the departed one and two that were
        // there before.
        ASSERT_TRUE(
            waitUntil([&] { return chatController()->state().conversations.size() == 8; }, 20s));
    }
    void open(const std::optional<Message> &message = std::nullopt)
    {
        start();
        window.show();
        // The screen may still be closing when the test has gone: the flag outlives the test.
        closed = std::make_shared<bool>(false);
        // Parameters are kept in the coroutine's frame, whereas captures would be gone with the
        // temporary lambda while the screen is still open. Without a message of its own, a test
        // forwards the source.
        unawaited(
            [](QWidget *window, ProviderContainer &container, Message m,
               std::shared_ptr<bool> ended) -> QCoro::Task<void> {
                co_await showForwardScreen(window, container, m);
                *ended = true;
            }(&window, app.container(), message.value_or(Message::fromJson(source)), closed),
            ignoreTaskError);
        ASSERT_TRUE(waitUntil([&] { return screen() != nullptr; }));
    }
    // Null when nothing is open or when the top route holds something else, so it also serves as
    // the condition open() waits for.
    ForwardScreen *screen()
    {
        PbxOverlayRoute *top = PbxOverlayLayer::of(&window)->topRoute();
        return top ? top->findChild<ForwardScreen *>() : nullptr;
    }
    // Null also for a conversation that the current search filters out, so a search has to show a
    // row before tap() can reach it.
    ForwardTargetRow *target(const QString &id)
    {
        for (ForwardTargetRow *row : screen()->targetRows())
            if (row->conversationId() == id)
                return row;
        return nullptr;
    }
    void tap(const QString &id)
    {
        ForwardTargetRow *row = target(id);
        ASSERT_NE(row, nullptr);
        // The click is sent whether or not the row is enabled; refusing it is up to the row, and
        // one test relies on that.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
    }
    // The tests read targetRows() right after this without waiting, so they depend on the list
    // being filtered by the time setText returns.
    void search(const QString &query) { screen()->searchField()->setText(query); }
    QString counter() { return textOf(QStringLiteral("forward-counter")); }
    // Returns an empty string when no such view is shown, which the tests also use to check that a
    // text is absent. A view just added still counts as hidden until the event loop has run, so
    // new texts are read inside waitUntil.
    QString textOf(const QString &name)
    {
        // Views a rebuild replaced are hidden until they are deleted.
        for (PbxText *view : screen()->findChildren<PbxText *>(name))
            if (!view->isHidden())
                return view->text();
        return QString();
    }
    // Collects the texts in the order the widgets are found, and the tests compare the whole list,
    // so order and number count as well as wording.
    QStringList notReached()
    {
        QStringList names;
        for (QWidget *w : screen()->findChildren<QWidget *>(QStringLiteral("forward-not-reached")))
            if (!w->isHidden())
                for (PbxText *t : w->findChildren<PbxText *>())
                    if (!t->text().isEmpty())
                        names << t->text();
        return names;
    }
    QString snackText()
    {
        PbxSnack *snack = PbxOverlayLayer::of(&window)->snack();
        return snack ? snack->text() : QString();
    }
    int copiesIn(const QString &conversationId)
    {
        int copies = 0;
        // Each contains() adds 0 or 1, so ordinary messages in the conversation do not count as
        // copies.
        for (const QJsonObject &m : chat.messagesOf(conversationId))
            copies += m.contains(QStringLiteral("forwardedFrom"));
        return copies;
    }

    QWidget window;
    QString group;
    QStringList others;
    QString departed;
    QJsonObject source;
    // Replaced by every open(), so a finished screen cannot make the wait for the next one succeed
    // at once.
    std::shared_ptr<bool> closed = std::make_shared<bool>(false);
    bool started = false;
};

TEST_F(ForwardScreenTest, FiveChosenDisableTheRestAndAReadOnlyRowNeverEnables)
{
    open();
    EXPECT_FALSE(screen()->sendButton()->isEnabled());
    EXPECT_EQ(screen()->sendButton()->text(), QStringLiteral("Choose a conversation"));
    EXPECT_FALSE(target(departed)->isEnabledTarget());
    EXPECT_TRUE(target(group)->isEnabledTarget());
    const QStringList five{x, y, group, others[0], others[1]};
    for (const QString &id : five)
        tap(id);
    // Compared as a list, so the order of the ticks is checked along with the choice.
    EXPECT_EQ(screen()->selected(), five);
    EXPECT_EQ(counter(), QStringLiteral("5 of 5 selected"));
    EXPECT_EQ(screen()->sendButton()->text(), QStringLiteral("Forward to 5 conversations"));
    // At the limit a row stays enabled only if it is ticked, so that it can be unticked. The
    // departed row is not among the five and must be disabled here too.
    for (ForwardTargetRow *row : screen()->targetRows())
        EXPECT_EQ(row->isEnabledTarget(), five.contains(row->conversationId()))
            << row->accessibleName().toStdString();
    // A disabled row takes no tap.
    tap(others[2]);
    EXPECT_EQ(screen()->selected().size(), 5);
    // A second tap unticks: 5 becomes 4, which frees Eve's row but not the departed one, whose
    // block has nothing to do with the limit.
    tap(y);
    EXPECT_EQ(counter(), QStringLiteral("4 of 5 selected"));
    EXPECT_TRUE(target(others[2])->isEnabledTarget());
    EXPECT_FALSE(target(departed)->isEnabledTarget());
    // The reason is part of the accessible name, so a screen reader announces it as well.
    EXPECT_EQ(target(departed)->accessibleName().contains(QStringLiteral("Read-only")), true);
}

TEST_F(ForwardScreenTest, TheSearchFoldsAndHiddenTicksAreStillSent)
{
    open();
    tap(x);
    tap(group);
    // Spaces around the query are dropped, and case and Polish letters are folded. The ł is the
    // hard case: Unicode does not decompose it into l and a mark, so stripping accents alone would
    // not find "Łukasz" here.
    search(QStringLiteral("  lukasz "));
    ASSERT_EQ(screen()->targetRows().size(), 1);
    EXPECT_EQ(screen()->targetRows().first()->conversationId(), others[1]);
    search(QStringLiteral("ŻUK"));
    ASSERT_EQ(screen()->targetRows().size(), 1);
    search(QStringLiteral("  nobody  "));
    EXPECT_TRUE(screen()->targetRows().isEmpty());
    // A view added to the shown page is shown on the next turn of the event loop.
    EXPECT_TRUE(waitUntil([&] {
        return textOf(QStringLiteral("forward-not-found")) ==
               QStringLiteral("No conversation or person \"nobody\".");
    }));
    search(QStringLiteral("   "));
    // A query of nothing but spaces counts as no query, so all eight rows are back.
    EXPECT_EQ(screen()->targetRows().size(), 8);
    // The search is left in place while sending, so the two earlier ticks have no row on the
    // screen when the button is pressed.
    search(QStringLiteral("cara"));
    tap(others[0]);
    // Anna and the group are hidden, still counted and still sent.
    EXPECT_EQ(counter(), QStringLiteral("3 of 5 selected"));
    screen()->sendButton()->click();
    // After a full success the screen closes by itself; nothing here dismisses it.
    ASSERT_TRUE(waitUntil([&] { return *closed; }, 20s));
    // Three targets travel in one request, listed in the order they were ticked.
    ASSERT_EQ(chat.forwardRequests.size(), 1);
    EXPECT_EQ(chat.forwardRequests.first().value(QStringLiteral("targets")).toArray(),
              QJsonArray({x, group, others[0]}));
    EXPECT_EQ(snackText(), QStringLiteral("Forwarded to 3 conversations."));
}

TEST_F(ForwardScreenTest, ACommentIsSentAsTypedUnlessItIsBlank)
{
    struct Case
    {
        QString typed;
        std::optional<QString> sent;
    };
    // A blank text means no comment at all, while any other text keeps its spaces, since it is
    // sent as typed and not trimmed.
    const std::vector<Case> cases{
        {QStringLiteral("   \n "), std::nullopt},
        {QStringLiteral("  see the plan  "), QStringLiteral("  see the plan  ")},
        {QString(), std::nullopt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        open();
        tap(x);
        screen()->commentField()->setPlainText(c.typed);
        screen()->sendButton()->click();
        ASSERT_TRUE(waitUntil([&] { return *closed; }, 20s));
        // The requests of the earlier cases stay in the list, so the last one belongs to this
        // case.
        const QJsonObject body = chat.forwardRequests.last();
        // A missing key also reads as an empty string, so the value alone could not tell an absent
        // comment from an empty one.
        EXPECT_EQ(body.contains(QStringLiteral("comment")), c.sent.has_value());
        EXPECT_EQ(body.value(QStringLiteral("comment")).toString(), c.sent.value_or(QString()));
        // The message is named by conversation and id.
        EXPECT_EQ(body.value(QStringLiteral("source")).toObject(),
                  QJsonObject({{QStringLiteral("conversationId"), y},
                               {QStringLiteral("messageId"), source.value(QStringLiteral("id"))}}));
    }
}

TEST_F(ForwardScreenTest, APartialFailureIsRetriedWithTheSameIdUntilEveryTargetHasOneCopy)
{
    open();
    // One scripted answer covers one request: the first send fails for Eve and the retry reaches
    // her.
    chat.forwardFailures[others[2]] = {
        QJsonObject{{QStringLiteral("code"), QStringLiteral("COLLABORATION_FORBIDDEN")}}};
    for (const QString &id : {x, group, others[2]})
        tap(id);
    // Read before the first send, so that both requests can be held against the id the screen
    // started with.
    const QString id = screen()->clientMessageId();
    // A string that is no UUID gives a null one without this version, so the check covers the
    // format too.
    EXPECT_EQ(QUuid::fromString(id).version(), QUuid::Random);
    screen()->sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !screen()->failed().isEmpty(); }, 20s));
    EXPECT_EQ(screen()->failed(), QStringList{others[2]});
    // Views added to the shown page are shown on the next turn of the event loop.
    EXPECT_TRUE(waitUntil([&] {
        return textOf(QStringLiteral("forward-done")) ==
               QStringLiteral("Forwarded to 2 conversations.");
    }));
    EXPECT_TRUE(waitUntil([&] {
        return notReached() == QStringList{QStringLiteral("It did not reach Eve. Try again.")};
    })) << notReached().join(u'|').toStdString();
    EXPECT_EQ(screen()->sendButton()->text(), QStringLiteral("Retry"));
    // In the result mode there is nothing left to choose, so the counter is gone.
    EXPECT_TRUE(counter().isEmpty());

    // The same button now retries. It sends just the failed target, so the two that were reached
    // do not get the message again.
    screen()->sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return *closed; }, 20s));
    // The total spans both requests: two reached at first and one by the retry.
    EXPECT_EQ(snackText(), QStringLiteral("Forwarded to 3 conversations."));
    ASSERT_EQ(chat.forwardRequests.size(), 2);
    for (const QJsonObject &body : chat.forwardRequests)
        EXPECT_EQ(body.value(QStringLiteral("clientMessageId")).toString(), id);
    EXPECT_EQ(chat.forwardRequests.at(1).value(QStringLiteral("targets")).toArray(),
              QJsonArray({others[2]}));
    // Counted in the fake's own conversations, which shows a duplicate even if the screen reported
    // success.
    for (const QString &target : {x, group, others[2]})
        EXPECT_EQ(copiesIn(target), 1);
}

TEST_F(ForwardScreenTest, AWholeRequestFailureListsEveryTarget)
{
    struct Case
    {
        const char *name;
        HttpResponse answer;
        // 1 uses the answer up in one request, while -1 keeps it in force for every later one.
        int times;
        QString error;
    };
    // A closed connection may be tried again by the client, so it is scripted for good, last.
    const std::vector<Case> cases{
        {"refused", HttpResponse::error(409, QStringLiteral("COLLABORATION_CONFLICT"), "Busy."), 1,
         lookupAppLocalizations(u"en").chatErrorConflict()},
        {"no answer", HttpResponse::ofMode(HttpResponse::Mode::close), -1,
         QStringLiteral("No connection to the PBX. You can forward the message once the "
                        "connection is back.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the forward request is scripted, so signing in and loading the list still work.
        chat.failWith("POST", QStringLiteral("/v1/mobile/chat/forward"), c.answer, c.times);
        open();
        tap(x);
        tap(y);
        screen()->sendButton()->click();
        // The limit is longer than elsewhere because the client may try a closed connection again
        // before it gives up.
        ASSERT_TRUE(waitUntil([&] { return screen()->error().has_value(); }, 30s));
        EXPECT_FALSE(screen()->sending());
        EXPECT_EQ(textOf(QStringLiteral("forward-error")), c.error);
        // No target is known to be reached when the whole request fails, so every ticked one is up
        // for the retry. The extra parentheses keep the comma in the braces from splitting the
        // macro's arguments.
        EXPECT_EQ(screen()->failed(), (QStringList{x, y}));
        const QStringList bothNotReached{QStringLiteral("It did not reach Anna. Try again."),
                                         QStringLiteral("It did not reach Ben. Try again.")};
        EXPECT_TRUE(waitUntil([&] { return notReached() == bothNotReached; }))
            << notReached().join(u'|').toStdString();
        // With no target reached there is no line about success, not even one that counts zero.
        EXPECT_TRUE(textOf(QStringLiteral("forward-done")).isEmpty());
        PbxOverlayLayer::of(&window)->topRoute()->dismiss();
        // The next case opens its own screen, so this one has to be gone first; otherwise screen()
        // could return the old one.
        ASSERT_TRUE(waitUntil([&] { return *closed; }));
    }
}

TEST_F(ForwardScreenTest, WithoutACollaborationClientSendingEndsAsUnanswered)
{
    open();
    tap(x);
    app.signOut();
    // Signing out happens while the screen is open, and the click must come after the client is
    // gone or a request could still be sent.
    ASSERT_TRUE(waitUntil([&] { return !chatController()->api().has_value(); }, 20s));
    screen()->sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return screen()->error().has_value(); }));
    EXPECT_FALSE(screen()->sending());
    // The target stays chosen and the button enabled, so the user can try again from the same
    // screen.
    EXPECT_TRUE(screen()->sendButton()->isEnabled());
    EXPECT_EQ(*screen()->error(),
              QStringLiteral("No connection to the PBX. You can forward the message once the "
                             "connection is back."));
    EXPECT_EQ(screen()->failed(), QStringList{x});
    // The error comes from the missing client, not from an answer: nothing reached the PBX.
    EXPECT_TRUE(chat.forwardRequests.isEmpty());
}

TEST_F(ForwardScreenTest, ThePreviewShowsTheOriginalAuthorAndLeavesFilesOutWhenOff)
{
    Message message = Message::fromJson(source);
    message.attachments = {NodeRef{QStringLiteral("n1"), QStringLiteral("plan.pdf")}};
    // Ben sent the source, but a message that was itself forwarded keeps its first author, so the
    // preview has to name Zofia.
    message.forwardedFrom = ForwardedFrom{QStringLiteral("Zofia"),
                                          ChatTime::fromDateTime(QDateTime::currentDateTime())};
    open(message);
    QStringList texts;
    for (PbxText *t : screen()
                          ->findChild<QWidget *>(QStringLiteral("forward-preview"))
                          ->findChildren<PbxText *>())
        texts << t->text();
    ASSERT_FALSE(texts.isEmpty());
    // The prefix is checked without the time that follows it, which depends on when the test runs.
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("From: Zofia, ")))
        << texts.first().toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("The plan for @everyone")));
    EXPECT_FALSE(texts.contains(QStringLiteral("plan.pdf")));
    bool banner = false;
    // The whole screen is searched, since the banner need not be inside the preview.
    for (PbxText *t : screen()->findChildren<PbxText *>())
        banner = banner || t->text().startsWith(QStringLiteral("Files are switched off"));
    EXPECT_TRUE(banner);
}

TEST_F(ForwardScreenTest, WithFilesOnThePreviewNamesTheAttachments)
{
    QJsonObject status = chat.chatOnStatus();
    status.insert(QStringLiteral("filesEnabled"), true);
    // Has to be set before open(), which signs in.
    chat.status = status;
    Message message = Message::fromJson(source);
    message.attachments = {NodeRef{QStringLiteral("n1"), QStringLiteral("plan.pdf")}};
    open(message);
    QStringList texts;
    for (PbxText *t : screen()->findChildren<PbxText *>())
        texts << t->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("plan.pdf")));
    // Without a forwardedFrom the sender counts as the author. Exactly one text may carry the
    // line, so a repeated heading fails too.
    EXPECT_TRUE(texts.filter(QStringLiteral("From: Ben, ")).size() == 1)
        << texts.join(u'|').toStdString();
    bool banner = false;
    for (const QString &t : texts)
        banner = banner || t.startsWith(QStringLiteral("Files are switched off"));
    EXPECT_FALSE(banner);
}

} // namespace
