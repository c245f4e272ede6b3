/*
 * Checks that attention requests made on the library end of the channel show up as the
 * _NET_WM_STATE_DEMANDS_ATTENTION state of the host's window. The second test starts a display and
 * runs this same binary again on it, with a variable that lets the first test do its work. The
 * child is needed because Qt picks its platform plugin when the application object is created. The
 * state is read with xprop, so the result is what the X server holds and not what Qt believes.
 */
#include "host_channel_fixture.h"

#include "support/desktop_session/desktop_session_environment.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QProcess>
#include <QWindow>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

bool demandsAttention(const QString &window)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", window, "_NET_WM_STATE"});
    xprop.waitForFinished(5000);
    return xprop.readAllStandardOutput().contains("_NET_WM_STATE_DEMANDS_ATTENTION");
}

// Runs in a child process on a display of its own, where openbox manages the windows: the main
// window is shown and another window takes the focus, then the library asks for attention.
TEST(AttentionOnADisplay, TheUrgencyMarkIsSetOnceAndCleared)
{
    // In an ordinary run of the binary the variable is unset and the test skips itself. Only the
    // parent test below sets it.
    if (!qEnvironmentVariableIsSet("HALVESTRA_ATTENTION_CHILD"))
        GTEST_SKIP() << "runs only as the child of the test below";
    HostChannel channel(QDBusConnection::sessionBus());
    channel.window.setWindowTitle("attention-main");
    channel.window.resize(300, 200);
    channel.window.show();
    QWidget other;
    other.setWindowTitle("attention-other");
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(waitUntil([&] { return channel.window.windowHandle()->isExposed(); }));
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return other.isActiveWindow(); }, std::chrono::seconds(10)));
    const QString window = QString::number(channel.window.winId());

    // Every change of the window's state, as the window manager sees it.
    QProcess spy;
    // With -spy, xprop prints the current state and then a line per change. Waiting for its first
    // line before any request means the later changes are all recorded.
    spy.start("xprop", {"-spy", "-id", window, "_NET_WM_STATE"});
    ASSERT_TRUE(waitUntil([&] { return spy.canReadLine(); }));

    runSync(channel.library.requestAttention(true));
    ASSERT_TRUE(waitUntil([&] { return demandsAttention(window); }));
    runSync(channel.library.requestAttention(true)); // already pending: nothing new
    runSync(channel.library.requestAttention(false));
    ASSERT_TRUE(waitUntil([&] { return !demandsAttention(window); }));
    runSync(channel.library.requestAttention(false)); // none pending: nothing
    // The condition never holds, so this only spends the 300 ms, leaving time for late changes to
    // reach the spy.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));

    int raised = 0;
    bool marked = false;
    for (const QByteArray &line : spy.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const bool now = line.contains("_NET_WM_STATE_DEMANDS_ATTENTION");
        // Counts only the steps from unmarked to marked. Lines reading off, on, on, off give 1,
        // while on, off, on would give 2, so marked has to be updated after this line.
        raised += now && !marked;
        marked = now;
    }
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(marked);
    spy.kill();
    spy.waitForFinished();
}

TEST(Attention, TheUrgencyMarkFollowsTheRequests)
{
    DesktopTestSession display;
    if (!display.start(false) || !display.startDisplay())
        GTEST_SKIP() << display.error().toStdString();
    QProcessEnvironment env = display.environment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HALVESTRA_ATTENTION_CHILD", "1");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=AttentionOnADisplay.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A skipped test also exits with 0, so the exit code alone would not show that the child's
    // test really ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace
