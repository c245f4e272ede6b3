// The conversation and thread pages in the real root view, router and shell over the chat of the
// fake PBX with its live stream: the thread beside the conversation from 1180 px and in its place
// below, the chat's flow from end to end in both languages, and photographs of the pages.
#include "desktop_shell/desktop_shell_fixture.h"

#include "app/desktop_shell/desktop_detail.h"
#include "app/screens/chat/conversation_screen.h"
#include "app/screens/chat/conversation_timeline.h"
#include "app/screens/chat/desktop_conversation_header.h"
#include "app/screens/chat/edited_label.h"
#include "app/screens/chat/mentioned_text.h"
#include "app/screens/chat/message_bubble.h"
#include "app/screens/chat/message_row.h"
#include "app/screens/chat/reaction_chip.h"
#include "app/screens/chat/thread_screen.h"
#include "app/screens/chat/typing_line.h"
#include "design/desktop_icon_button.h"
#include "design/pbx_theme_controller.h"
#include "features/chat/active_conversation.h"
#include "features/chat/chat_controller.h"
#include "features/chat/native_chat_message_listener.h"
#include "features/chat/outbox/chat_outbox.h"
#include "features/chat/store/sqlite_collab_store.h"
#include "features/desktop/desktop_preferences_controller.h"
#include "runtime/navigation/routes.h"

#include "support/account_fixture/usable_chat.h"
#include "support/chat_notices/recording_chat_gateway.h"
#include "support/fake_pbx/fake_pbx_chat_stream.h"

#include <QFile>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Runs the chat pages inside the whole app against the fake PBX and checks widgets, routes and
// recorded requests together. A test calls prepare() first, which builds the app, seeds people,
// conversations and one thread and loads the conversation list, and then open() with a size, a
// language and a route. After that, changes enter either through the chat controller and its
// outbox or straight into the fake's store, and waitUntil polls until the pages have caught up.
// The ids in the members are filled in by the seeding, so nothing may use them before prepare()
// has run.
class ChatShellTest : public DesktopShellTest
{
protected:
    // Overrides go to makeApp, so a test has to hand them in here and not later. The function is
    // void because ASSERT_TRUE returns from the function it stands in, and only from that one.
    void prepare(AppOs os = AppOs::macos, std::vector<ProviderOverride> extra = {})
    {
        // Each test's chat starts from an empty cache: the sync position of an earlier test's
        // PBX would make this one's events look old.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(defaultCollabStorePath() + QString::fromLatin1(suffix));
        // SQLite keeps its write-ahead log and shared memory in files beside the database, so all
        // three are removed, and that happens before the app is made.
        makeApp(os, std::move(extra));
        chat = std::make_unique<UsableChat>(*app);
        // Built from the app's PBX and the chat's fake, which is why TearDown releases it before
        // the chat.
        stream = std::make_unique<FakePbxChatStream>(app->pbx, chat->chat);
        FakePbxChat &store = chat->chat;
        anna = store.addPerson(QStringLiteral("Anna Nowak"), QStringLiteral("102"));
        ben = store.addPerson(QStringLiteral("Ben Kowalski"), QStringLiteral("103"),
                              QStringLiteral("busy"));
        dora = store.addPerson(QStringLiteral("Dora Lis"), QStringLiteral("105"));
        // Dora leaves before her conversation is created. It still has her as its member and as
        // the author of its only message, which is the state the departed photograph shows.
        store.depart(dora);
        group = store.addConversation(QStringLiteral("group"), {anna, ben},
                                      QStringLiteral("Sales team"));
        direct = store.addConversation(QStringLiteral("direct"), {anna});
        departed = store.addConversation(QStringLiteral("direct"), {dora});
        store.addMessage(group, anna, QStringLiteral("Good morning, everyone!"));
        const QJsonObject rootJson =
            store.addMessage(group, ben, QStringLiteral("Can someone check the offer?"));
        // The root is remembered in two ways: by its server id, which routes and replies use, and
        // by its row key, which finds its widget in the timeline.
        rootId = rootJson.value(QStringLiteral("id")).toString();
        rootKey = keyOf(rootJson);
        // The last argument makes this a reply in the root's thread. endToEnd relies on there
        // being exactly one: it expects one thread row at first and two after its own reply.
        store.addMessage(group, anna, QStringLiteral("I will look at it."), rootId);
        store.addMessage(direct, anna, QStringLiteral("Lunch at noon?"));
        store.addMessage(departed, dora, QStringLiteral("Thanks for everything."));
        ASSERT_TRUE(chat->ready());
        // The seeding wrote only to the fake's store, so the client's list is fetched once
        // everything is in place.
        runSync(container().read(chatControllerProvider)->refreshConversations());
        setCollaboration(true, true);
    }
    // Takes things down in the reverse order of their use. The stream and the chat were made from
    // the app, so they go before the base class's TearDown; left to the fixture's destructor they
    // would go after it.
    void TearDown() override
    {
        window.reset();
        // Handles what is still queued after the window closed while the stream and the chat
        // exist.
        QCoreApplication::processEvents();
        stream.reset();
        chat.reset();
        DesktopShellTest::TearDown();
    }
    // A message's row is keyed by the id its sender gave it.
    static QString keyOf(const QJsonObject &message)
    {
        // A missing field reads as an empty string, and that selects the server id.
        const QString client = message.value(QStringLiteral("clientMessageId")).toString();
        return client.isEmpty() ? message.value(QStringLiteral("id")).toString() : client;
    }
    // Goes by the timeline's rows and not by their widgets, so a message is listed even when its
    // MessageRow has not been built. Without a conversation page the list is empty, which keeps it
    // usable in a failure message.
    QStringList keysShown() const
    {
        QStringList keys;
        if (ConversationScreen *page = conversation()) {
            for (const TimelineRow &row : page->timeline()->rows())
                keys << rowKey(row);
        }
        return keys;
    }
    // Both ends have to agree: the fake holds exactly one open stream and the controller calls its
    // link live. A message added after this has a stream to travel on.
    void waitUntilLive()
    {
        ASSERT_TRUE(waitUntil(
            [&] {
                return stream->openStreams() == 1 &&
                       chatController()->state().link == ChatLink::live;
            },
            10s));
    }
    // Null while no conversation page is shown. Tests use that as a wait condition and also to
    // prove that the thread has taken the page's place.
    ConversationScreen *conversation() const { return shown<ConversationScreen>(); }
    ThreadScreen *thread() const { return shown<ThreadScreen>(); }
    // The row of a message in the open conversation, once it is built.
    MessageRow *rowOf(const QString &key) const
    {
        // Null without a page, without a widget for the key, or when the widget is not a
        // MessageRow. Polling lambdas call this anew each time and do not hold on to a row from an
        // earlier poll.
        ConversationScreen *page = conversation();
        return page ? qobject_cast<MessageRow *>(page->timeline()->rowWidget(key)) : nullptr;
    }
    // The sequence numbers in the order the requests came in. Repeats are kept, so that count()
    // can tell one mark from two; a body without the field would appear as 0.
    QList<qint64> readMarks(const QString &id) const
    {
        QList<qint64> seqs;
        for (const HttpRequest &r : app->pbx.server().requestsTo(
                 QStringLiteral("/api/v1/mobile/chat/conversations/%1/read").arg(id)))
            seqs.append(r.json()[QStringLiteral("uptoSeq")].toInteger());
        return seqs;
    }
    QList<QJsonObject> posts(const QString &id) const
    {
        QList<QJsonObject> bodies;
        for (const HttpRequest &r : app->pbx.server().requestsTo(
                 QStringLiteral("/api/v1/mobile/chat/conversations/%1/messages").arg(id))) {
            // The log is picked by path alone, so requests with other methods have to be left out
            // before the bodies count as sent messages.
            if (r.method == "POST")
                bodies.append(r.json().toObject());
        }
        return bodies;
    }
    // Puts the content into the outbox without going through the composer's widgets. Returning
    // from here is not proof of delivery, so callers still wait for the POST or for the row.
    void send(const QString &conversationId, OutgoingContent content)
    {
        runSync(container()
                    .read(chatControllerProvider)
                    ->outbox()
                    .send(conversationId, {}, std::move(content)));
    }
    ChatController *chatController() { return container().read(chatControllerProvider); }

    // The whole flow of a conversation with a thread beside it, in one language.
    void endToEnd(const char *language)
    {
        prepare();
        // At 1280 px the window is above the 1180 px limit, so the thread opened later stands
        // beside the conversation and both pages can be checked at once.
        open(QSize(1280, 800), language, Routes::conversation(group));
        ASSERT_NE(conversation(), nullptr);
        EXPECT_EQ(desktopScreenKey(conversation()), group);
        // The thread button is looked up on this row further down without a null check, so the row
        // has to be there first.
        ASSERT_TRUE(waitUntil([&] { return rowOf(rootKey) != nullptr; }, 10s));
        // The condition of waitUntilLive(), but with the ASSERT standing here a timeout ends
        // endToEnd itself and not merely a helper.
        ASSERT_TRUE(waitUntil(
            [&] {
                return stream->openStreams() == 1 &&
                       chatController()->state().link == ChatLink::live;
            },
            10s));

        // A message with a mention: the POST carries the token and the bubble is delivered.
        const QString token = QStringLiteral("<@%1>").arg(anna);
        // send() takes its content by value, so hello keeps its text and can be compared with the
        // POST afterwards.
        OutgoingContent hello;
        hello.text = QStringLiteral("Thanks ") + token;
        send(group, hello);
        ASSERT_TRUE(waitUntil([&] { return !posts(group).isEmpty(); }, 10s));
        EXPECT_EQ(posts(group).last()[QStringLiteral("text")].toString(), *hello.text);
        // The client id in the POST is also the row's key, as keyOf() shows. It follows this one
        // row through delivery, edit and deletion.
        const QString sentKey = posts(group).last()[QStringLiteral("clientMessageId")].toString();
        // Waits for the sequence number and not just for the row, since a row alone would not show
        // that the PBX has taken the message.
        ASSERT_TRUE(waitUntil(
            [&] {
                MessageRow *row = rowOf(sentKey);
                return row && row->row().bubble.seq.has_value();
            },
            10s));

        // A colleague's message on the stream shows and is marked read once.
        const QJsonObject lunch =
            chat->chat.addMessage(group, anna, QStringLiteral("Pizza for everyone?"));
        const qint64 lunchSeq = lunch.value(QStringLiteral("seq")).toInteger();
        ASSERT_TRUE(waitUntil([&] { return rowOf(keyOf(lunch)) != nullptr; }, 10s))
            << keysShown().join(u' ').toStdString() << " lacks " << keyOf(lunch).toStdString()
            << " streams " << stream->openStreams() << "/" << stream->requests() << " link "
            << int(chatController()->state().link);
        ASSERT_TRUE(waitUntil([&] { return readMarks(group).contains(lunchSeq); }, 10s));
        // The wait above ends at the first mark. Settling before the count gives a second,
        // unwanted one the time to arrive and fail the check.
        settle();
        EXPECT_EQ(readMarks(group).count(lunchSeq), 1);

        // A reaction reaches the PBX and its chip shows; a click on the chip takes it back.
        const auto lunchMessage = [&] {
            // Reads the message from the row at each call, so the reaction is toggled on what the
            // page holds now; a missing row gives no message.
            MessageRow *row = rowOf(keyOf(lunch));
            return row ? row->row().bubble.message : std::nullopt;
        };
        ASSERT_TRUE(lunchMessage().has_value());
        runSync(chatController()->toggleReaction(*lunchMessage(), ReactionKind::agree));
        // Adding and taking back use the same path, so the count goes from 1 to 2 and the method
        // of the last request tells which it was.
        const QString reactionPath =
            QStringLiteral("/api/v1/mobile/chat/conversations/%1/messages/%2/reactions/agree")
                .arg(group, lunch.value(QStringLiteral("id")).toString());
        EXPECT_EQ(app->pbx.server().requestsTo(reactionPath).size(), 1);
        // Declared outside the wait because the lambda fills it in and the click below needs the
        // chip that the last poll found.
        ReactionChip *chip = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                MessageRow *row = rowOf(keyOf(lunch));
                chip = row ? row->findChild<ReactionChip *>() : nullptr;
                return chip && chip->isVisible();
            },
            10s));
        QTest::mouseClick(chip, Qt::LeftButton);
        ASSERT_TRUE(
            waitUntil([&] { return app->pbx.server().requestsTo(reactionPath).size() == 2; }, 10s));
        EXPECT_EQ(app->pbx.server().requestsTo(reactionPath).last().method, "DELETE");
        // The row must exist and have no chip. A row that is missing for the moment does not pass
        // as a removed reaction.
        EXPECT_TRUE(waitUntil([&] {
            MessageRow *row = rowOf(keyOf(lunch));
            return row && !row->findChild<ReactionChip *>();
        }));

        // The root's thread opens beside the conversation.
        auto *threadButton = rowOf(rootKey)->findChild<QAbstractButton *>("thread-button");
        ASSERT_NE(threadButton, nullptr);
        QTest::mouseClick(threadButton, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return thread() != nullptr; }, 10s));
        EXPECT_EQ(router()->visibleLocation(), Routes::thread(group, rootId));
        EXPECT_NE(named("chat-side-pane"), nullptr);
        ASSERT_NE(conversation(), nullptr);
        EXPECT_TRUE(waitUntil([&] {
            auto *header = conversation()->findChild<DesktopConversationHeader *>();
            return header && header->panelToggle()->selected() == true;
        }));
        // The one row is the reply seeded in prepare(); the root is not among the row keys.
        ASSERT_TRUE(waitUntil([&] { return thread()->rowKeys().size() == 1; }, 10s));

        // A reply also sent to the conversation shows in both.
        OutgoingContent reply;
        reply.text = QStringLiteral("Done, it is fine.");
        reply.threadRootId = rootId;
        reply.alsoInConversation = true;
        send(group, reply);
        ASSERT_TRUE(waitUntil([&] { return thread()->rowKeys().size() == 2; }, 10s));
        // The newest reply comes last, and its key finds the same message in the conversation's
        // timeline.
        const QString replyKey = thread()->rowKeys().last();
        ASSERT_TRUE(waitUntil([&] { return rowOf(replyKey) != nullptr; }, 10s));

        // The colleague types in the thread: only the thread shows it.
        stream->pushNamed("typing",
                          QJsonObject{{QStringLiteral("conversationId"), group},
                                      {QStringLiteral("threadRootId"), rootId},
                                      {QStringLiteral("actor"), chat->chat.personById(anna)}});
        ASSERT_TRUE(waitUntil([&] { return !thread()->typingLine()->isHidden(); }, 10s));
        // Checked only after the thread has shown its line. Any earlier, this would pass simply
        // because the event had not been handled yet.
        EXPECT_TRUE(conversation()->typingLine()->isHidden());
        shoot(QStringLiteral("flow-thread-1280-") + QString::fromLatin1(language), u"chat-screens");

        // An edit of the sent message shows in place with its mark; a delete leaves the notice.
        const auto sentMessage = [&] {
            // Looked up again for the edit and for the deletion, so that the deletion gets the
            // message as it is after the edit.
            MessageRow *row = rowOf(sentKey);
            return row ? row->row().bubble.message : std::nullopt;
        };
        ASSERT_TRUE(sentMessage().has_value());
        runSync(chatController()->editMessage(*sentMessage(), QStringLiteral("Thanks, all")));
        // The row is found under the key it was sent with, so the new text and the mark must
        // appear on that row and not on a new one.
        ASSERT_TRUE(waitUntil(
            [&] {
                MessageRow *row = rowOf(sentKey);
                return row && row->bubble()->text() &&
                       row->bubble()->text()->plainText() == u"Thanks, all" &&
                       row->findChild<EditedLabel *>() != nullptr;
            },
            10s));
        runSync(chatController()->deleteMessage(*sentMessage()));
        // Any language other than "pl" expects the English sentence, so a further language needs
        // its own text here.
        const QString deleted = QString::fromLatin1(language) == u"pl"
                                    ? QStringLiteral("Wiadomość usunięta")
                                    : QStringLiteral("Message deleted");
        // A deletion does not take the row away: the same key must still lead to a bubble, now
        // with the notice as its text.
        EXPECT_TRUE(waitUntil(
            [&] {
                MessageRow *row = rowOf(sentKey);
                return row && row->bubble()->text() &&
                       row->bubble()->text()->plainText() == deleted;
            },
            10s));
    }

    std::unique_ptr<UsableChat> chat;
    std::unique_ptr<FakePbxChatStream> stream;
    // Server ids handed out by the fake during the seeding, empty until then.
    QString anna;
    QString ben;
    QString dora;
    QString group;
    QString direct;
    QString departed;
    QString rootId;
    QString rootKey;
};

} // namespace

// Each language is a test of its own and so gets a new app and an empty store, where the request
// counts in endToEnd start from zero.
TEST_F(ChatShellTest, FromEndToEndInEnglish)
{
    endToEnd("en");
}

TEST_F(ChatShellTest, FromEndToEndInPolish)
{
    endToEnd("pl");
}

// Tests the limit from both sides: 1180 is wide enough for the pane, 1179 is not.
TEST_F(ChatShellTest, TheThreadStandsBesideFrom1180AndInPlaceBelow)
{
    prepare();
    open(QSize(1180, 800), "en", Routes::thread(group, rootId));
    ASSERT_NE(named("chat-side-pane"), nullptr);
    EXPECT_NE(thread(), nullptr);
    ASSERT_NE(conversation(), nullptr);
    // One pixel less on the window that is already open, with no navigation in between, so the
    // change of layout comes from the resize alone.
    resize(1179);
    EXPECT_EQ(named("chat-side-pane"), nullptr);
    EXPECT_NE(thread(), nullptr);
    EXPECT_EQ(conversation(), nullptr);
    // The thread's close button goes back to the conversation, whose toggle is off again.
    auto *close = thread()->findChild<QAbstractButton *>(QStringLiteral("thread-close"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    EXPECT_EQ(router()->location(), Routes::conversation(group));
    ASSERT_TRUE(waitUntil([&] { return conversation() != nullptr; }));
    // The header is searched for in each poll, since the conversation page has just come back and
    // may not have it yet.
    ASSERT_TRUE(waitUntil([&] {
        auto *header = conversation()->findChild<DesktopConversationHeader *>();
        return header && header->panelToggle()->selected() == false;
    }));
}

// Two halves that need each other. The silence while the group is open would prove little if the
// gateway were not connected, so the same sender writes to the same group again once another
// conversation is open, and that must raise a notice.
TEST_F(ChatShellTest, AColleaguesMessageRaisesNoNoticeWhileItsConversationIsOpen)
{
    // Shared between the test and the provider, so the test can read what the app showed.
    auto gateway = std::make_shared<RecordingChatGateway>();
    // The notices as the app's container sets them up, shown through the recording gateway.
    prepare(AppOs::macos,
            {chatPushGatewayProvider.overrideWithValue(std::shared_ptr<ChatPushGateway>(gateway)),
             chatMessageListenerProvider.overrideWith(
                 [](Ref &ref) -> std::shared_ptr<ChatMessageListener> {
                     return std::make_shared<NativeChatMessageListener>(ref.container());
                 })});
    open(QSize(1280, 800), "en", Routes::conversation(group));
    waitUntilLive();
    ActiveConversation *active = container().read(activeConversationProvider);
    // The message is added only after the app itself names the group as its active conversation.
    ASSERT_TRUE(waitUntil([&] { return active->state() == group; }));
    const QJsonObject whileOpen =
        chat->chat.addMessage(group, anna, QStringLiteral("Seen right away"));
    ASSERT_TRUE(waitUntil([&] { return rowOf(keyOf(whileOpen)) != nullptr; }, 10s));
    // The row may appear before a notice would. The absence of something cannot be waited for, so
    // the app is given time to settle first.
    settle();
    EXPECT_TRUE(gateway->shown.isEmpty());

    go(Routes::conversation(direct));
    ASSERT_TRUE(waitUntil([&] { return active->state() == direct; }));
    chat->chat.addMessage(group, anna, QStringLiteral("Seen later"));
    // Exactly one also means that the first message is not announced belatedly after the
    // conversation was left.
    ASSERT_TRUE(waitUntil([&] { return gateway->shown.size() == 1; }, 10s));
    EXPECT_EQ(gateway->shown.first().conversationId, group);
}

// Photographs under build/test-artifacts/chat-screens/ in both languages and themes.
TEST_F(ChatShellTest, Photographs)
{
    // One app serves all the pictures: 2 languages, 2 themes and 8 shots make 32 files, with names
    // such as group-1280-en-dark.
    prepare();
    for (const char *language : {"en", "pl"}) {
        for (const bool dark : {false, true}) {
            const QString suffix = QString::fromLatin1(language) +
                                   (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
            struct Shot
            {
                QString name;
                QString location;
                int width;
            };
            // The thread is taken on both sides of the 1180 px limit. The id "gone" belongs to no
            // seeded conversation, so that shot shows the page for an unknown one.
            const QList<Shot> shots{
                {"group-1280", Routes::conversation(group), 1280},
                {"group-700", Routes::conversation(group), 700},
                {"direct-1280", Routes::conversation(direct), 1280},
                {"thread-1280", Routes::thread(group, rootId), 1280},
                {"thread-1179", Routes::thread(group, rootId), 1179},
                {"thread-700", Routes::thread(group, rootId), 700},
                {"departed-1280", Routes::conversation(departed), 1280},
                {"gone-1280", Routes::conversation(QStringLiteral("gone")), 1280},
            };
            for (const Shot &shot : shots) {
                open(QSize(shot.width, 800), language, shot.location);
                runSync(container()
                            .read(desktopPreferencesProvider)
                            ->update([dark](DesktopPreferences p) {
                                // The preferences arrive as a copy, so the other settings go back
                                // as they were.
                                p.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
                                return p;
                            }));
                // Waits for the theme to be the right one and also for its animation to end, or
                // the picture would catch colours between the two themes.
                ASSERT_TRUE(waitUntil([&] {
                    return pbxThemeOf(root).isDark() == dark &&
                           !root->themeController()->animating();
                }));
                // The result is deliberately not asserted. A page may have no rows to build, as
                // with the unknown conversation, and it is photographed all the same once the wait
                // runs out.
                waitUntil([&] {
                    return (conversation() && conversation()->timeline()->builtCount() > 0) ||
                           (thread() && thread()->root());
                });
                settle();
                shoot(shot.name + u'-' + suffix, u"chat-screens");
            }
        }
    }
}

// The phone's pages come from the mobile routes, with the phone's headers.
TEST_F(ChatShellTest, PhonePhotographs)
{
    // The system chosen here decides which routes the app uses, and the header names checked below
    // tell the phone's pages from the desktop's.
    prepare(AppOs::android);
    for (const char *language : {"en", "pl"}) {
        open(QSize(400, 800), language, Routes::conversation(group));
        ASSERT_TRUE(waitUntil([&] { return conversation() != nullptr; }));
        // A wait of its own after the one for the page, because this lambda uses conversation()
        // without a null check.
        ASSERT_TRUE(waitUntil([&] { return conversation()->timeline()->builtCount() > 0; }, 10s));
        EXPECT_EQ(conversation()->header()->objectName(), QStringLiteral("conversation-header"));
        shoot(QStringLiteral("phone-group-") + QString::fromLatin1(language), u"chat-screens");
        go(Routes::thread(group, rootId));
        ASSERT_TRUE(waitUntil([&] { return thread() && thread()->root(); }, 10s));
        EXPECT_EQ(thread()->header()->objectName(), QStringLiteral("thread-header"));
        shoot(QStringLiteral("phone-thread-") + QString::fromLatin1(language), u"chat-screens");
    }
}
