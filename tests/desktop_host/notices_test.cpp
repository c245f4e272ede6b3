/*
 * Drives desktop notices from the library end of the channel, through the host, to a recording
 * server on a private bus, and checks what reaches that server. User actions travel the other way:
 * the server plays an action on its own numeric id, and the channel collects an event that carries
 * the notice's text id. A library call can return before the server has answered the post, so the
 * tests wait for recorded calls before reading them. Holding the server's replies, or stopping it,
 * sets up the late and absent answers.
 */
#include "host_channel_fixture.h"

#include "channels/channel_names.h"
#include "host/freedesktop_notices.h"

#include "support/desktop_session/desktop_session_environment.h"
#include "support/desktop_session/recording_notification_server.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonArray>
#include <QTimer>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// The last field, silent, is false, yet the test of the call notice expects suppress-sound. The
// silence of a call therefore comes from its kind, not from this flag.
DesktopNotice callNotice(const QString &id)
{
    return {id,
            DesktopNoticeKind::call,
            QStringLiteral("Anna Nowak"),
            QStringLiteral("+48 600 123 456"),
            QStringLiteral("Answer"),
            QStringLiteral("Decline"),
            false};
}

// Without the two button labels, the only action left to expect is the click on the notice itself.
DesktopNotice messageNotice(const QString &id, const QString &body, bool silent)
{
    return {id,
            DesktopNoticeKind::message,
            QStringLiteral("Piotr"),
            body,
            std::nullopt,
            std::nullopt,
            silent};
}

// The host's notifications against the recording server on the private bus, driven by the
// library's desktop system through the real channel.
class HostNotices : public ::testing::Test
{
protected:
    std::unique_ptr<HostChannel> channel;
    RecordingNotificationServer server;

    // The server has to own its place on the bus before the host is built, so that the host meets
    // a running server from its first call.
    void SetUp() override
    {
        REQUIRE_DESKTOP_SESSION();
        ASSERT_TRUE(server.start(DesktopSessionEnvironment::session()->environment()));
        channel = std::make_unique<HostChannel>(DesktopSessionEnvironment::session()->bus());
    }
    void TearDown() override
    {
        // Teardown runs against the order of SetUp: the host goes first, while the server it talks
        // to is still there.
        channel.reset();
        server.stop();
    }

    // Gives every Notify call recorded so far, not only the new ones. If the wait runs out the
    // list is shorter than asked, so callers either assert the size or read with value(), which
    // yields an empty object instead of reading past the end.
    QList<QJsonObject> notifies(int atLeast)
    {
        waitUntil([&] { return server.calls("Notify").size() >= atLeast; });
        return server.calls("Notify");
    }
    // Any "call" arguments, even those the library never sends.
    void rawCall(const QString &method, const QVariant &arguments)
    {
        // A second method channel with the same name on the library's end skips the typed library
        // class, so malformed arguments can reach the host.
        MethodChannel raw(QString::fromLatin1(desktopChannelName), channel->libraryEnd);
        const QVariant reply = runSync(raw.invokeMethod(method, arguments));
        EXPECT_TRUE(reply.isNull()) << method.toStdString();
    }
};

TEST_F(HostNotices, ACallNoticeHasBothActionsAndIsCriticalAndSilent)
{
    EXPECT_TRUE(runSync(channel->library.prepareNotices()));
    runSync(channel->library.showNotice(callNotice("call-1")));
    const QList<QJsonObject> posted = notifies(1);
    // This must stop the test on failure, because first() on an empty list is undefined.
    ASSERT_EQ(posted.size(), 1);
    const QJsonObject notify = posted.first();
    EXPECT_EQ(notify["app"].toString(), QStringLiteral("Halvestra"));
    EXPECT_EQ(notify["replaces"].toInt(), 0);
    EXPECT_EQ(notify["summary"].toString(), QStringLiteral("Anna Nowak"));
    EXPECT_EQ(notify["body"].toString(), QStringLiteral("+48 600 123 456"));
    // Actions are a flat list of key and label pairs. The key "default" stands for a click on the
    // notice itself and so has an empty label.
    EXPECT_EQ(
        notify["actions"].toArray(),
        (QJsonArray{"halvestra.answer", "Answer", "halvestra.decline", "Decline", "default", ""}));
    const QJsonObject hints = notify["hints"].toObject();
    EXPECT_EQ(hints["category"].toString(), QStringLiteral("x-halvestra.call"));
    // Urgency 2 is the critical level of the notification specification.
    EXPECT_EQ(hints["urgency"].toInt(), 2);
    EXPECT_EQ(hints["suppress-sound"].toBool(), true);
    EXPECT_FALSE(hints.contains("sound-name"));
    EXPECT_EQ(hints["desktop-entry"].toString(), QStringLiteral("io.tamor.halvestra"));
    EXPECT_EQ(notify["timeout"].toInt(), 0); // stays until withdrawn

    // The user's answers come back as notice events: the buttons, then a click on the notice.
    const uint id = uint(notify["id"].toInt());
    // The server knows only its numeric id, while the events below carry "call-1", so the host has
    // to map one to the other. That mapping must outlive an action, since three actions in a row
    // on one notification each give an event.
    server.invoke(id, "halvestra.answer");
    server.invoke(id, "halvestra.decline");
    server.invoke(id, "default");
    ASSERT_TRUE(waitUntil([&] { return channel->events.size() == 3; }));
    EXPECT_EQ(channel->noticeEvents(),
              (QList<DesktopNoticeEvent>{{"call-1", DesktopNoticeAction::answer},
                                         {"call-1", DesktopNoticeAction::decline},
                                         {"call-1", DesktopNoticeAction::open}}));
}

TEST_F(HostNotices, AMessageSoundsUnlessSilentIsTrue)
{
    // Only a real true silences a message. A missing key and a value of another type, such as the
    // text "yes", both leave the sound on.
    const struct
    {
        const char *name;
        QVariant silent; // invalid: the key is missing
        bool sounds;
    } cases[] = {
        {"true", true, false},
        {"false", false, true},
        {"missing", QVariant(), true},
        {"a text", QStringLiteral("yes"), true},
    };
    int posted = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The counter makes the ids chat-0, chat-1 and so on, so each case posts a notice of its
        // own instead of replacing the one before.
        QVariantMap arguments{{"id", QStringLiteral("chat-%1").arg(posted)},
                              {"kind", "message"},
                              {"title", "Piotr"},
                              {"body", "Hi"}};
        if (c.silent.isValid())
            arguments.insert("silent", c.silent);
        rawCall("showNotice", arguments);
        ++posted;
        // The list grows with each case: in the third, posted is 3 and the new call is at index 2.
        const QJsonObject notify = notifies(posted).value(posted - 1);
        const QJsonObject hints = notify["hints"].toObject();
        EXPECT_EQ(notify["actions"].toArray(), (QJsonArray{"default", ""}));
        EXPECT_FALSE(hints.contains("category"));
        // A timeout of -1 leaves the expiry to the server, unlike the 0 of a call notice.
        EXPECT_EQ(notify["timeout"].toInt(), -1);
        EXPECT_EQ(hints.contains("suppress-sound"), !c.sounds);
        EXPECT_EQ(hints["sound-name"].toString(),
                  c.sounds ? QStringLiteral("message-new-instant") : QString());
    }
}

TEST_F(HostNotices, NoIdPostsNothingAndTheSameIdReplaces)
{
    // An absent id, a number as id and arguments that are not a map are each answered with null.
    // The size check further down shows that none of them was posted.
    rawCall("showNotice", QVariantMap{{"kind", "message"}, {"title", "no id"}});
    rawCall("showNotice", QVariantMap{{"id", 7}, {"kind", "message"}});
    rawCall("showNotice", QVariant(QStringLiteral("not a map")));
    runSync(channel->library.showNotice(messageNotice("chat-c1", "first", false)));
    const uint first = uint(notifies(1).value(0)["id"].toInt());
    runSync(channel->library.showNotice(messageNotice("chat-c1", "second", false)));
    const QList<QJsonObject> posted = notifies(2);
    ASSERT_EQ(posted.size(), 2); // only the two with a text id
    EXPECT_EQ(posted[0]["summary"].toString(), QStringLiteral("Piotr"));
    // The host passes the id the server gave to the first post, and the server keeps that id for
    // the replacement.
    EXPECT_EQ(uint(posted[1]["replaces"].toInt()), first);
    EXPECT_EQ(uint(posted[1]["id"].toInt()), first);
    // A missing title or body is empty.
    rawCall("showNotice", QVariantMap{{"id", "chat-c2"}, {"kind", "message"}, {"body", 5}});
    const QJsonObject bare = notifies(3).value(2);
    EXPECT_EQ(bare["summary"].toString(), QString());
    EXPECT_EQ(bare["body"].toString(), QString());
}

TEST_F(HostNotices, ClosingBeforeTheServerAnsweredStillCloses)
{
    // While held, the server records Notify and its id but does not answer, so the test knows the
    // id before the host does.
    server.hold();
    runSync(channel->library.showNotice(callNotice("call-2")));
    const uint id = uint(notifies(1).value(0)["id"].toInt());
    runSync(channel->library.closeNotice("call-2"));
    // Closing needs the server's id, so the host can only remember the wish until the reply
    // arrives.
    EXPECT_TRUE(server.calls("CloseNotification").isEmpty());
    server.release();
    ASSERT_TRUE(waitUntil([&] { return server.calls("CloseNotification").size() == 1; }));
    EXPECT_EQ(uint(server.calls("CloseNotification").value(0)["id"].toInt()), id);

    // Closed for good: the next notice under that id is a new one.
    runSync(channel->library.showNotice(callNotice("call-2")));
    EXPECT_EQ(notifies(2).value(1)["replaces"].toInt(), 0);
    // Withdrawing an id never shown sends nothing.
    runSync(channel->library.closeNotice("call-99"));
    runSync(channel->library.prepareNotices()); // a round trip after the close
    EXPECT_EQ(server.calls("CloseNotification").size(), 1);
}

TEST_F(HostNotices, PostsMadeWhileTheFirstIsUnansweredEndAsTheNewest)
{
    server.hold();
    runSync(channel->library.showNotice(messageNotice("chat-c1", "one", false)));
    runSync(channel->library.showNotice(messageNotice("chat-c1", "two", false)));
    runSync(channel->library.showNotice(messageNotice("chat-c1", "three", false)));
    // The first post must have reached the server before the release, or there would be no
    // unanswered call for the later two to wait behind.
    notifies(1);
    server.release();
    const QList<QJsonObject> posted = notifies(2);
    // Three notices give two posts: "one" goes out at once, "two" is overtaken while waiting, and
    // "three" is sent after the reply as a replacement of the first.
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted[1]["body"].toString(), QStringLiteral("three"));
    EXPECT_EQ(posted[1]["replaces"].toInt(), posted[0]["id"].toInt());
}

TEST_F(HostNotices, DismissalsAndOthersNotificationsSendNothing)
{
    runSync(channel->library.showNotice(messageNotice("chat-c1", "Hi", false)));
    const uint id = uint(notifies(1).value(0)["id"].toInt());
    server.dismiss(id);
    server.invoke(id + 100, "default"); // not this host's notification
    runSync(channel->library.prepareNotices());
    // The condition is never true, so this just keeps the event loop turning for 100 ms, in which
    // an unwanted event would arrive.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(channel->events.size(), 0);
    // The dismissed notification is forgotten: a new one does not replace it.
    runSync(channel->library.showNotice(messageNotice("chat-c1", "again", false)));
    EXPECT_EQ(notifies(2).value(1)["replaces"].toInt(), 0);
}

// A chat message is shown as written: a server that reads markup gets it escaped.
TEST_F(HostNotices, BodiesAreNeverReadAsMarkup)
{
    EXPECT_TRUE(runSync(channel->library.prepareNotices()));
    ASSERT_TRUE(waitUntil([&] { return server.calls("GetCapabilities").size() == 1; }));
    runSync(channel->library.prepareNotices()); // the capabilities have been read by now
    runSync(channel->library.showNotice(
        messageNotice("chat-c1", "<a href=\"file:///etc\">x</a> & <img src=\"/y\"/>", false)));
    // All four characters that matter to markup are covered: both angle brackets, the ampersand
    // and the double quote.
    EXPECT_EQ(notifies(1).value(0)["body"].toString(),
              QStringLiteral("&lt;a href=&quot;file:///etc&quot;&gt;x&lt;/a&gt; &amp; "
                             "&lt;img src=&quot;/y&quot;/&gt;"));
    // With false as second argument, for a server that reads no markup, the text stays as it is;
    // escaping it would show the entities to the user.
    EXPECT_EQ(notificationBody("<b>", false), QStringLiteral("<b>"));
}

// Without a notification server on the bus: prepareNotices answers false, showNotice answers
// null and nothing is posted, and the event loop keeps turning meanwhile.
TEST_F(HostNotices, WithoutAServerNothingIsPostedAndNothingWaits)
{
    server.stop();
    bool ticked = false;
    // A zero timer fires only when the event loop runs, so ticked stays false if prepareNotices
    // blocks the thread.
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_FALSE(runSync(channel->library.prepareNotices()));
    EXPECT_TRUE(ticked);
    runSync(channel->library.showNotice(callNotice("call-5")));
    runSync(channel->library.closeNotice("call-5"));
    runSync(channel->library.requestAttention(false));

    // A server that arrives later has received nothing.
    ASSERT_TRUE(server.start(DesktopSessionEnvironment::session()->environment()));
    // This round trip gives a notice that was kept for later the chance to show up before the
    // check.
    runSync(channel->library.prepareNotices());
    EXPECT_TRUE(server.calls("Notify").isEmpty());
}

TEST_F(HostNotices, UnknownMethodsAreNotImplemented)
{
    MethodChannel raw(QString::fromLatin1(desktopChannelName), channel->libraryEnd);
    EXPECT_THROW(runSync(raw.invokeMethod("vibrate")), MissingPluginException);
    // Known methods with unusable arguments differ from unknown ones: rawCall expects a null reply
    // here, not an exception.
    rawCall("closeNotice", QVariantMap{{"id", 3}});
    rawCall("requestAttention", QVariant());
}

} // namespace
