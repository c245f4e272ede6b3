// A bubble's actions over the real chat against the fake PBX: the action dialog on this desktop
// and the popover on a phone, each choice carried out and its failures told in a snack.
#include "conversation/conversation_fixture.h"

#include "app/screens/chat/conversation_timeline.h"
#include "app/screens/chat/message_actions.h"
#include "app/screens/chat/message_bubble.h"
#include "app/screens/chat/message_row.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_snack.h"
#include "design/pbx_theme.h"
#include "features/chat/conversation/composer_controller.h"
#include "features/chat/conversation/composer_state.h"
#include "features/chat/outbox/chat_outbox.h"
#include "features/chat/store/collab_store.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/platform_capabilities.h"

#include "support/run_sync.h"
#include "support/running_system.h"
#include "support/wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QPointer>
#include <QTest>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Shows one conversation's timeline in a plain window, with the same two callbacks for actions and
// reactions in every test. A test adds messages to the fake PBX, calls open(), opens a row's
// actions with showActions(), picks one with choose(), and then polls the row, the snack, the
// clipboard or the outbox, because the work behind a choice finishes later.
class MessageActionsTest : public ConversationFixture
{
protected:
    // The platform has to reach the base class as a provider override, so that it is in force
    // before anything reads it. It decides between the action dialog and the popover; the window
    // size follows it, and the popover tests depend on the 390 by 844 phone size.
    explicit MessageActionsTest(AppOs os = AppOs::macos)
        : ConversationFixture(
              {platformCapabilitiesProvider.overrideWithValue(PlatformCapabilities{os})})
        , m_system(os == AppOs::android ? "android" : "macos")
    {
        window.resize(os == AppOs::android ? QSize(390, 844) : QSize(1280, 800));
        setPbxTheme(&window, PbxTheme::light());
        language(u"en");
        me = chat.me.value(QStringLiteral("id")).toString();
    }
    // Runs before the members and the base are torn down, so the timeline goes while the window
    // and the app's container it was given still exist. Deleting a child also takes it off its
    // parent, so the window will not delete it again, and a null pointer is harmless.
    ~MessageActionsTest() override { delete timeline; }

    // Can be called again while the window is shown: the copy test switches the language between
    // two choices.
    void language(QStringView code) { setLocalizationScope(&window, lookupAppLocalizations(code)); }

    // Conversation y with its messages as the fake PBX keeps them, in the timeline.
    void open()
    {
        signedIn();
        timeline = new ConversationTimeline(app.container(), y, &window);
        // The handler reads composer when the actions are opened, not when it is installed, so a
        // test may point it at a thread's composer beforehand. The task is left running and its
        // errors are dropped; tests see a failure through the snack.
        timeline->setOnActions([this](const TimelineBubble &bubble, const BubbleAnchor &anchor) {
            unawaited(showMessageActions(timeline, app.container(), bubble, true, composer, anchor,
                                         [this] { ++threadReplies; }),
                      ignoreTaskError);
        });
        timeline->setOnReact([this](const Message &message, ReactionKind kind) {
            unawaited(toggleMessageReaction(timeline, app.container(), message, kind),
                      ignoreTaskError);
        });
        // The window has no layout, so the timeline gets its size by hand. The window must also be
        // shown, since named() passes over widgets that are not visible.
        timeline->setGeometry(window.rect());
        window.show();
    }
    MessageRow *row(const QString &key) const
    {
        // Gives null when the timeline has been deleted, when the key has no row yet, or when the
        // row is not a message row, so it can be polled freely.
        return timeline ? qobject_cast<MessageRow *>(timeline->rowWidget(key)) : nullptr;
    }
    MessageRow *rowOf(const QJsonObject &message)
    {
        const QString key = message.value(QStringLiteral("clientMessageId")).toString();
        // A gtest ASSERT cannot be used in a function that returns a value, so a timeout is
        // recorded here and null goes back to the caller; showActions() then stops on it.
        EXPECT_TRUE(waitUntil([&] { return row(key) != nullptr; }, 20s));
        return row(key);
    }
    // The menu key on the bubble, as a keyboard user opens its actions.
    void showActions(MessageRow *at)
    {
        ASSERT_NE(at, nullptr);
        MessageBubble *bubble = at->bubble();
        // The event is sent straight to the bubble with a keyboard reason, so no real pointer or
        // focus is involved. The overlay may appear only later, hence the wait for a top route.
        // That wait is met at once if an earlier route is still open, so close the old one first.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                               bubble->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(bubble, &menu);
        ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    }
    PbxOverlayRoute *top() { return PbxOverlayLayer::of(&window)->topRoute(); }
    QWidget *named(const QString &name)
    {
        if (!top())
            return nullptr;
        // Searches the topmost route alone and needs the exact accessible name, so a widget on the
        // page behind the overlay cannot be picked by mistake.
        for (QWidget *w : top()->findChildren<QWidget *>())
            if (w->isVisible() && w->accessibleName() == name)
                return w;
        return nullptr;
    }
    QStringList rowLabels()
    {
        // Needs an open route, as top() is used without a check. The labels are accessible names,
        // so the Edit row reads "Edit, You can edit for 24 hours after sending" where the plain
        // rule tests see "Edit".
        QStringList labels;
        for (QWidget *w : top()->findChildren<QWidget *>(QStringLiteral("pbx-action-row")))
            labels << w->accessibleName();
        return labels;
    }
    void choose(const QString &name)
    {
        QWidget *target = named(name);
        // An ASSERT leaves this helper but not the test that called it, so a missing row is
        // reported here and the test's own waits then fail as well.
        ASSERT_NE(target, nullptr) << name.toStdString();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(10, 10));
    }
    QString snackText()
    {
        PbxSnack *snack = PbxOverlayLayer::of(&window)->snack();
        return snack ? snack->text() : QString();
    }
    bool hasReaction(const QString &key, ReactionKind kind)
    {
        // Reads what the timeline shows, not what the PBX stores. A missing row also counts as no
        // reaction, so waiting for the negation alone does not prove that the message is still
        // there.
        MessageRow *r = row(key);
        if (!r || !r->row().bubble.message)
            return false;
        const auto reaction = r->row().bubble.message->reaction(kind);
        return reaction && reaction->mine;
    }
    // Timeline rows are keyed by the client's message id, while messagePath() needs the PBX's own
    // id. Mixing them up would find no row or script a failure for the wrong path.
    static QString keyOf(const QJsonObject &message)
    {
        return message.value(QStringLiteral("clientMessageId")).toString();
    }
    QString messagePath(const QJsonObject &message) const
    {
        return QStringLiteral("/v1/mobile/chat/conversations/") + y + QStringLiteral("/messages/") +
               message.value(QStringLiteral("id")).toString();
    }

    QWidget window;
    ConversationTimeline *timeline = nullptr;
    QString me;
    // Starts as the conversation's own key; a test for a thread replaces it before opening the
    // actions.
    QString composer = y;
    int threadReplies = 0;

private:
    RunningSystem m_system;
};

TEST_F(MessageActionsTest, AReactionPickedInTheHeaderTogglesOnThePbx)
{
    const QJsonObject hello = chat.addMessage(y, ben, QStringLiteral("Hello"));
    open();
    showActions(rowOf(hello));
    EXPECT_EQ(rowLabels(), (QStringList{"Forward", "Reply in thread", "Copy"}));
    choose(QStringLiteral("Add reaction: Agree"));
    ASSERT_TRUE(waitUntil([&] { return hasReaction(keyOf(hello), ReactionKind::agree); }, 20s));
    EXPECT_EQ(top(), nullptr);
    // The same kind again takes it back.
    showActions(row(keyOf(hello)));
    // The label has turned from Add to Remove, which shows that the reopened header knows about
    // the user's own reaction.
    choose(QStringLiteral("Remove reaction: Agree"));
    ASSERT_TRUE(waitUntil([&] { return !hasReaction(keyOf(hello), ReactionKind::agree); }, 20s));
}

TEST_F(MessageActionsTest, AFailedReactionIsToldInASnack)
{
    const QJsonObject hello = chat.addMessage(y, ben, QStringLiteral("Hello"));
    open();
    MessageRow *at = rowOf(hello);
    // The final wildcard stands for the reaction kind, so the scripted answer does not depend on
    // how a kind is spelled in the path.
    const QString reactions = messagePath(hello) + QStringLiteral("/reactions/*");
    struct Case
    {
        const char *name;
        HttpResponse answer;
        int times;
        QString sentence;
    };
    // A closed connection may be tried again by the client, so it is scripted for good, last.
    const std::vector<Case> cases{
        {"forbidden",
         HttpResponse::error(403, QStringLiteral("COLLABORATION_FORBIDDEN"), QStringLiteral("No.")),
         1, lookupAppLocalizations(u"en").chatErrorForbidden()},
        {"no answer", HttpResponse::ofMode(HttpResponse::Mode::close), -1,
         "The reaction could not be changed. Check the connection to the PBX and try again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        chat.failWith("PUT", reactions, c.answer, c.times);
        showActions(at);
        choose(QStringLiteral("Add reaction: Done"));
        // The two cases expect different sentences, so a snack left from the first cannot satisfy
        // the wait of the second. The check after it makes sure that the refused reaction is not
        // left showing on the bubble.
        ASSERT_TRUE(waitUntil([&] { return snackText() == c.sentence; }, 20s))
            << snackText().toStdString();
        EXPECT_FALSE(hasReaction(keyOf(hello), ReactionKind::done));
    }
}

TEST_F(MessageActionsTest, DeleteRemovesTheMessageOrTellsWhyNot)
{
    const QJsonObject mine =
        chat.receive(y, {{QStringLiteral("clientMessageId"), QStringLiteral("own-1")},
                         {QStringLiteral("text"), QStringLiteral("Oops")}});
    open();
    // Scripted for one request only: the first delete fails and leaves the message standing, and
    // the second reaches the PBX and succeeds.
    chat.failWith("DELETE", messagePath(mine),
                  HttpResponse::error(500, QStringLiteral("INTERNAL"), QStringLiteral("Broken.")),
                  1);
    showActions(rowOf(mine));
    EXPECT_EQ(rowLabels(), (QStringList{"Edit, You can edit for 24 hours after sending", "Forward",
                                        "Reply in thread", "Copy", "Delete"}));
    choose(QStringLiteral("Delete"));
    ASSERT_TRUE(waitUntil(
        [&] { return snackText() == lookupAppLocalizations(u"en").chatErrorFallback(); }, 20s))
        << snackText().toStdString();
    EXPECT_FALSE(row(keyOf(mine))->row().bubble.deleted);

    showActions(row(keyOf(mine)));
    choose(QStringLiteral("Delete"));
    // The row is looked up anew on each poll and checked for null, as the timeline may replace its
    // widget when the message changes. A deleted message keeps its row, with the bubble marked as
    // deleted.
    ASSERT_TRUE(
        waitUntil([&] { return row(keyOf(mine)) && row(keyOf(mine))->row().bubble.deleted; }, 20s));
}

TEST_F(MessageActionsTest, CopyPutsReadableMentionsOnTheClipboard)
{
    // The stored text holds mention tokens with ids, and the copy must hold names instead: the
    // token with the user's id becomes "@" and the display name, and <@all> becomes "@everyone" or
    // "@wszyscy". The rest of the message is not translated.
    const QJsonObject hello = chat.addMessage(
        y, ben, QStringLiteral("Hi <@") + me + QStringLiteral("> and <@all>, see you"));
    open();
    const QString myName = chat.me.value(QStringLiteral("displayName")).toString();
    struct Case
    {
        const char16_t *language;
        QString label;
        QString copied;
        QString snack;
    };
    const std::vector<Case> cases{
        {u"en", "Copy", "Hi @" + myName + " and @everyone, see you", "Copied."},
        {u"pl", "Kopiuj", "Hi @" + myName + " and @wszyscy, see you", "Skopiowano."},
    };
    for (const Case &c : cases) {
        language(c.language);
        // Without clearing, text left from the previous round could hide a copy that did not
        // happen. The snacks differ by language too, so the wait cannot end on the old one.
        QGuiApplication::clipboard()->clear();
        showActions(rowOf(hello));
        choose(c.label);
        ASSERT_TRUE(waitUntil([&] { return snackText() == c.snack; }));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
    }
}

TEST_F(MessageActionsTest, EditFillsTheThreadsComposerAndThreadHandsOver)
{
    const QJsonObject mine = chat.receive(
        y, {{QStringLiteral("clientMessageId"), QStringLiteral("own-2")},
            {QStringLiteral("text"), QStringLiteral("Ask <@") + ben + QStringLiteral(">")}});
    // Points the actions at a thread's composer, so the test can tell it apart from the
    // conversation's own, which has to stay out of editing.
    composer = composerKey(y, QStringLiteral("root-1"));
    open();
    // The thread's composer view keeps its controller while it is shown.
    app.container().watch(&window, composerProvider(composer), [](const auto &) {});
    showActions(rowOf(mine));
    choose(QStringLiteral("Edit, You can edit for 24 hours after sending"));
    ASSERT_TRUE(waitUntil([&] {
        return app.container().read(composerProvider(composer))->state().editing.has_value();
    }));
    const ComposerState state = app.container().read(composerProvider(composer))->state();
    // The mention token with Ben's id is turned into "@Ben" for the composer, while the edited
    // message is still identified by its PBX id.
    EXPECT_EQ(state.text, QStringLiteral("Ask @Ben"));
    EXPECT_EQ(state.editing->id, mine.value(QStringLiteral("id")).toString());
    // The conversation's own composer was left alone.
    EXPECT_FALSE(app.container().read(composerProvider(y))->state().editing.has_value());

    showActions(row(keyOf(mine)));
    choose(QStringLiteral("Reply in thread"));
    ASSERT_TRUE(waitUntil([&] { return threadReplies == 1; }));
}

TEST_F(MessageActionsTest, EditIsOfferedForADayAfterSendingByTheAppsClock)
{
    const QJsonObject mine =
        chat.receive(y, {{QStringLiteral("clientMessageId"), QStringLiteral("own-3")},
                         {QStringLiteral("text"), QStringLiteral("Typo")}});
    // The clock is set relative to the PBX's creation time, so the result does not depend on when
    // the test runs or how long the row took to appear. As in the plain rule, 23 hours still
    // offers Edit and exactly 24 does not.
    const QDateTime sent = QDateTime::fromString(mine.value(QStringLiteral("createdAt")).toString(),
                                                 Qt::ISODateWithMs);
    open();
    ASSERT_NE(rowOf(mine), nullptr);
    struct Case
    {
        std::chrono::seconds after;
        bool offersEdit;
    };
    for (const Case &c : {Case{23h, true}, Case{24h, false}}) {
        SCOPED_TRACE(c.after.count());
        app.clock.setNow(sent.addSecs(c.after.count()));
        showActions(row(keyOf(mine)));
        EXPECT_EQ(rowLabels().first().startsWith(QStringLiteral("Edit")), c.offersEdit)
            << rowLabels().join(u'|').toStdString();
        // The route has to be gone before the next round, or showActions() would take the old one
        // for the new and its labels would be read again.
        top()->dismiss();
        ASSERT_TRUE(waitUntil([&] { return top() == nullptr; }));
    }
}

TEST_F(MessageActionsTest, RetryAndDiscardWorkOnTheOutboxFile)
{
    open();
    const QString posts =
        QStringLiteral("/v1/mobile/chat/conversations/") + y + QStringLiteral("/messages");
    // Leaves one failed entry in the outbox and returns its client id. The entry is found by its
    // text, so each call needs a different one. The 422 is scripted once, which lets a later retry
    // through. When send() returns, the failed mark may not be in the state yet, so it is polled
    // for.
    const auto failedEntry = [&](const QString &text) {
        chat.failWith("POST", posts,
                      HttpResponse::error(422, QStringLiteral("CHAT_MESSAGE_TOO_LONG"),
                                          QStringLiteral("Too long.")),
                      1);
        runSync(chatController()->outbox().send(y, {}, OutgoingContent{.text = text}));
        EXPECT_TRUE(waitUntil(
            [&] {
                for (const OutboxEntry &e : chatController()->state().outbox)
                    if (e.text == text && e.failed)
                        return true;
                return false;
            },
            20s));
        for (const OutboxEntry &e : chatController()->state().outbox)
            if (e.text == text)
                return e.clientMessageId;
        return QString();
    };
    // Asks the store rather than the controller's state, so it shows that the entry is really
    // saved or removed, not just hidden.
    const auto inFile = [&](const QString &key) {
        for (const OutboxEntry &e : runSync(store()->outbox()))
            if (e.clientMessageId == key)
                return true;
        return false;
    };

    const QString discarded = failedEntry(QStringLiteral("Never mind"));
    ASSERT_TRUE(waitUntil([&] { return row(discarded) != nullptr; }));
    EXPECT_TRUE(inFile(discarded));
    showActions(row(discarded));
    EXPECT_EQ(rowLabels(), (QStringList{"Copy", "Retry", "Delete message"}));
    EXPECT_EQ(named(QStringLiteral("Add reaction: Agree")), nullptr);
    choose(QStringLiteral("Delete message"));
    ASSERT_TRUE(waitUntil([&] { return !inFile(discarded); }, 20s));
    ASSERT_TRUE(waitUntil([&] { return row(discarded) == nullptr; }));

    const QString retried = failedEntry(QStringLiteral("Once more"));
    ASSERT_TRUE(waitUntil([&] { return row(retried) != nullptr; }));
    showActions(row(retried));
    choose(QStringLiteral("Retry"));
    // The message must arrive under the id of the failed entry: a retry sends the same message
    // again and does not create a second one.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QJsonObject &m : chat.messagesOf(y))
                if (m.value(QStringLiteral("clientMessageId")).toString() == retried)
                    return true;
            return false;
        },
        20s));
    ASSERT_TRUE(waitUntil([&] { return !inFile(retried); }, 20s));
}

TEST_F(MessageActionsTest, AChoiceAfterTheScreenWentDoesNothing)
{
    const QJsonObject hello = chat.addMessage(y, ben, QStringLiteral("Hello"));
    open();
    showActions(rowOf(hello));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The overlay hangs on the window, so it outlives the timeline and its rows can still be
    // clicked. Clearing the pointer keeps row() and the destructor from touching the deleted
    // widget.
    delete timeline;
    timeline = nullptr;
    choose(QStringLiteral("Copy"));
    ASSERT_TRUE(waitUntil([&] { return top() == nullptr; }));
    // Something that must not happen cannot be polled for, so events are given 50 ms in which a
    // late copy would still show up.
    QTest::qWait(50);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(snackText().isEmpty());
}

class PhoneActionsTest : public MessageActionsTest
{
protected:
    PhoneActionsTest()
        : MessageActionsTest(AppOs::android)
    {}
};

TEST_F(PhoneActionsTest, OthersMessageOpensThePopoverWithItsNote)
{
    const QJsonObject hello = chat.addMessage(y, ben, QStringLiteral("Hello there"));
    open();
    MessageRow *at = rowOf(hello);
    showActions(at);
    ASSERT_EQ(top()->objectName(), QStringLiteral("message-popover"));
    EXPECT_EQ(rowLabels(), (QStringList{"Forward", "Reply in thread", "Copy text"}));
    ASSERT_NE(top()->findChild<QWidget *>(QStringLiteral("reaction-picker")), nullptr);
    auto *note = top()->findChild<QWidget *>(QStringLiteral("popover-note"));
    ASSERT_NE(note, nullptr);
    // Only ordinary rows: no divider.
    EXPECT_TRUE(top()->findChildren<QWidget *>(QStringLiteral("pbx-divider")).isEmpty());
    EXPECT_EQ(named(QStringLiteral("Show actions")), top()->content());
    // The preview is the bubble at its width; the column keeps inside the screen's margins.
    QWidget *preview = top()->findChild<QWidget *>(QStringLiteral("popover-preview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->width(), at->bubble()->width());
    // These are the margins from the layout rules, 16 px at the sides and 8 px above and below,
    // which leave a 358 by 828 area on this window.
    EXPECT_TRUE(window.rect().adjusted(16, 8, -16, -8).contains(top()->content()->geometry()))
        << top()->content()->geometry().y() << " " << top()->content()->geometry().height();

    // Escape closes it with nothing chosen; its picture fades out over the page and goes.
    QTest::keyClick(top(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return top() == nullptr; }));
    // Searched under the window and not under top(), because the route has already gone when its
    // fading picture is on the page.
    const auto leaving = [&] {
        return window.findChild<QWidget *>(QStringLiteral("message-popover-leaving"));
    };
    EXPECT_NE(leaving(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return leaving() == nullptr; }));

    showActions(at);
    QGuiApplication::clipboard()->clear();
    choose(QStringLiteral("Copy text"));
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == "Hello there"; }));

    // The header's reaction closes the popover with its kind, which is toggled on the PBX.
    showActions(row(keyOf(hello)));
    choose(QStringLiteral("Add reaction: Thanks"));
    ASSERT_TRUE(waitUntil([&] { return hasReaction(keyOf(hello), ReactionKind::thanks); }, 20s));
}

TEST_F(PhoneActionsTest, ATallBubbleIsCutAtTwoFifthsOfTheScreen)
{
    QStringList lines;
    for (int i = 0; i < 80; ++i)
        lines << QStringLiteral("Line %1").arg(i);
    const QJsonObject tall =
        chat.receive(y, {{QStringLiteral("clientMessageId"), QStringLiteral("tall")},
                         {QStringLiteral("text"), lines.join(u'\n')}});
    open();
    showActions(rowOf(tall));
    QWidget *preview = top()->findChild<QWidget *>(QStringLiteral("popover-preview"));
    ASSERT_NE(preview, nullptr);
    // In whole numbers 844 * 2 / 5 is 337 px, and eighty lines of text are far taller, so the cut
    // is certain to apply.
    EXPECT_EQ(preview->height(), window.height() * 2 / 5);
    // Own, sent: the note is absent, the destructive row comes last after a divider.
    EXPECT_EQ(top()->findChild<QWidget *>(QStringLiteral("popover-note")), nullptr);
    EXPECT_EQ(rowLabels().last(), QStringLiteral("Delete message"));
    EXPECT_EQ(top()->findChildren<QWidget *>(QStringLiteral("pbx-divider")).size(), 1);
}

} // namespace
