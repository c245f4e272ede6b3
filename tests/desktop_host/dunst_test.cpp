/*
 * Runs the host's notifications against a real dunst server instead of a recording one. The
 * fixture starts a private session with a display, launches dunst there and waits until it owns
 * the notification name. The test then shows notices through the channel, while dunstctl acts as
 * the user and counts what is on screen.
 */
#include "host_channel_fixture.h"

#include "support/desktop_session/desktop_test_session.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Debian's own notification server, once: on a session and display of its own.
class Dunst : public ::testing::Test
{
protected:
    // Declared before dunst so that it is destroyed after it, and the process never outlives its
    // session object.
    DesktopTestSession session;
    QProcess dunst;

    void SetUp() override
    {
        if (QStandardPaths::findExecutable("dunst").isEmpty() ||
            QStandardPaths::findExecutable("dunstctl").isEmpty())
            GTEST_SKIP() << "dunst is not installed (scripts/setup.sh)";
        if (!session.start(false) || !session.startDisplay())
            GTEST_SKIP() << session.error().toStdString();
        dunst.setProcessEnvironment(session.environment());
        dunst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        dunst.start("dunst", {});
        ASSERT_TRUE(dunst.waitForStarted(5000));
        const QDBusConnection bus = session.bus();
        // A started process does not yet serve the bus. Notices can be delivered only once the
        // name is registered.
        ASSERT_TRUE(waitUntil(
            [&] { return bus.interface()->isServiceRegistered("org.freedesktop.Notifications"); },
            std::chrono::seconds(15)));
    }
    // GoogleTest calls this even when SetUp skipped or failed, so dunst may not have been started.
    // The calls below then have nothing to stop.
    void TearDown() override
    {
        dunst.terminate();
        if (!dunst.waitForFinished(3000))
            dunst.kill();
        dunst.waitForFinished(3000);
    }

    QString dunstctl(const QStringList &arguments)
    {
        QProcess p;
        p.setProcessEnvironment(session.environment());
        p.start("dunstctl", arguments);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // Text that is not a number gives 0, so a wait for 1 simply keeps polling.
    int displayed() { return dunstctl({"count", "displayed"}).toInt(); }
};

TEST_F(Dunst, ACallNoticeShowsUntilClosedAndItsClickOpens)
{
    HostChannel channel(session.bus());
    const DesktopNotice notice{"call-1",
                               DesktopNoticeKind::call,
                               "Anna Nowak",
                               "+48 600 123 456",
                               QStringLiteral("Answer"),
                               QStringLiteral("Decline"),
                               false};
    EXPECT_TRUE(runSync(channel.library.prepareNotices()));
    runSync(channel.library.showNotice(notice));
    ASSERT_TRUE(waitUntil([&] { return displayed() == 1; }, std::chrono::seconds(10)));

    // Position 0 is the only notice on display, and invoking its action stands in for a click on
    // it, which has to arrive as open rather than as Answer or Decline.
    dunstctl({"action", "0"});
    ASSERT_TRUE(waitUntil([&] { return channel.events.size() == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(channel.noticeEvents().value(0),
              (DesktopNoticeEvent{"call-1", DesktopNoticeAction::open}));

    // Showing the same id again brings it back on screen, this time to be closed by the library
    // instead of by a click.
    runSync(channel.library.showNotice(notice));
    ASSERT_TRUE(waitUntil([&] { return displayed() == 1; }, std::chrono::seconds(10)));
    runSync(channel.library.closeNotice("call-1"));
    EXPECT_TRUE(waitUntil([&] { return displayed() == 0; }, std::chrono::seconds(10)));
}

} // namespace
