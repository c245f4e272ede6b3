// The demo phone system as scripts/demo.sh runs it, with the real app on a display of the test's
// own under a window manager: the app starts signed in, shows the history with the demo's calls,
// reaches a colleague from quick search (the colleague answers), rings when a colleague calls it,
// and closing its window ends the demo.
#include "demo/demo_pbx.h"

#include "support/app_process/app_process.h"
#include "support/desktop_session/desktop_test_session.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/stack_phone/facade_phone.h"
#include "support/wait_until.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QString artefact(const QString &name)
{
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/demo");
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

// The thin rules across the middle of the window, where the history draws one under each call:
// rows of one colour with the same other colour two pixels above and below.
int rules(const QImage &shot)
{
    const int from = shot.width() * 55 / 100;
    const int to = shot.width() * 80 / 100;
    const auto uniform = [&](int y) -> std::optional<QRgb> {
        const QRgb colour = shot.pixel(from, y);
        for (int x = from; x < to; ++x) {
            if (shot.pixel(x, y) != colour)
                return std::nullopt;
        }
        return colour;
    };
    int count = 0;
    for (int y = 2; y + 2 < shot.height(); ++y) {
        const auto line = uniform(y);
        const auto above = uniform(y - 2);
        if (line && above && *line != *above && uniform(y + 2) == above && uniform(y - 1) != line)
            ++count;
    }
    return count;
}

} // namespace

class DemoProcess : public AppProcessTest
{
protected:
    QString window;

    QImage photograph(const QString &name) const
    {
        return AppProcessTest::photograph(window, artefact(name));
    }
    // The photograph once two taken a second apart agree: the window has settled.
    QImage settled(const QString &name) const
    {
        QImage shot;
        waitUntil(
            [&] {
                const QImage first = photograph(name);
                waitUntil([] { return false; }, 1s);
                shot = photograph(name);
                return !shot.isNull() && shot == first;
            },
            60s);
        return shot;
    }
    // Keys typed through the X server into the window, once the window manager has given it the
    // focus.
    void type(const QStringList &xdotool) const
    {
        run(QStringLiteral("xdotool"), {"windowactivate", "--sync", window});
        run(QStringLiteral("xdotool"), xdotool);
    }
    // The app's window the user sees (inside the window manager's frame), as "0x..." like
    // xwininfo names it; empty while there is none.
    static QString shownWindow(const QProcess &app)
    {
        const QString found = run(QStringLiteral("xdotool"),
                                  {"search", "--onlyvisible", "--pid",
                                   QString::number(app.processId()), "--name", "^Halvestra$"});
        bool ok = false;
        const qulonglong id = found.section(u'\n', 0, 0).trimmed().toULongLong(&ok);
        return ok ? QStringLiteral("0x%1").arg(id, 0, 16) : QString();
    }
};

TEST_F(DemoProcess, StartsSignedInShowsTheHistoryReachesAColleagueAndEndsWithTheWindow)
{
    if (!requireDisplay(true))
        return;
    if (const QStringList missing = DemoPbx::missingPrograms(); !missing.isEmpty())
        GTEST_SKIP() << "not installed: " << missing.join(u' ').toStdString();
    // The demo starts in a user's desktop session: a display with a window manager, and nothing
    // asking for the test binaries' offscreen platform.
    DesktopTestSession desktop;
    ASSERT_TRUE(desktop.startDisplay()) << desktop.error().toStdString();
    qputenv("DISPLAY", desktop.display().toUtf8());
    qunsetenv("QT_QPA_PLATFORM");
    DemoPbx demo;
    ASSERT_TRUE(demo.start()) << demo.error().toStdString();
    ASSERT_TRUE(demo.startApp(executable)) << demo.error().toStdString();

    // Signed in with the stored session: the app asks for the history and registers.
    ASSERT_TRUE(waitUntil(
        [&] { return !demo.pbx().server().requestsTo("/api/v1/mobile/calls").isEmpty(); }, 60s));
    ASSERT_TRUE(waitUntil([&] { return !(window = shownWindow(demo.app())).isEmpty(); }, 30s));
    // The demo's calls fill the window (twelve of them; an empty history draws none). A still
    // picture may still be the loading spinner's on a busy machine, so the rows are waited for.
    QImage history;
    EXPECT_TRUE(waitUntil(
        [&] {
            history = settled(QStringLiteral("demo-history.png"));
            return !history.isNull() && rules(history) >= 6;
        },
        90s))
        << "rules drawn: " << (history.isNull() ? -1 : rules(history));

    // Ola from quick search: the call reaches her phone, which answers with its tone.
    ASSERT_TRUE(waitUntil(
        [&] { return demo.pbx().server().requestsTo("/api/v1/mobile/phone-session").size() > 0; },
        30s));
    talvenet::testing::FacadePhone &ola = demo.phoneOf(0);
    ASSERT_EQ(demo.colleagues().at(0).name, QStringLiteral("Ola Kowalska"));
    // Keys typed before the window has the focus go nowhere: the search is tried again then.
    const bool reached = waitUntil(
        [&] {
            type({"key", "--clearmodifiers", "Escape"});
            type({"key", "--clearmodifiers", "ctrl+k"});
            waitUntil([] { return false; }, 1s);
            type({"type", "--delay", "50", "Ola"});
            waitUntil([] { return false; }, 1s);
            // Her conversation comes first, then the person, whom Enter calls.
            type({"key", "--clearmodifiers", "Down"});
            type({"key", "--clearmodifiers", "Return"});
            return waitUntil([&] { return ola.hears("call:CALL_INITIATION"); }, 10s);
        },
        60s);
    ASSERT_TRUE(reached);
    ASSERT_TRUE(waitUntil([&] { return ola.hears("call:CONFIRMED"); }, 30s));
    EXPECT_EQ(ola.call->remote_identity(), "101");
    settled(QStringLiteral("demo-call.png"));
    ola.call->hangup();
    ASSERT_TRUE(waitUntil([&] { return ola.hears("call:ENDED"); }, 20s));

    // Bartek calls on request: the app rings; a second request while it rings is refused.
    talvenet::testing::FacadePhone &bartek = demo.phoneOf(1);
    ASSERT_TRUE(demo.callUser(1));
    ASSERT_TRUE(waitUntil([&] { return bartek.hears("call:PROGRESS"); }, 30s));
    EXPECT_FALSE(demo.callUser(1));
    settled(QStringLiteral("demo-incoming.png"));
    bartek.call->hangup();
    ASSERT_TRUE(waitUntil([&] { return bartek.helper->calls().empty(); }, 20s));

    // Closing the window through the window manager ends the app, and the demo with it. A close
    // that comes while the app still ends the call keeps the window for the call, so it is asked
    // again until the app ends.
    QSignalSpy ended(&demo, &DemoPbx::finished);
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!ended.isEmpty())
                return true;
            // The mini window may come with a native window of its own.
            if (const QString now = shownWindow(demo.app()); !now.isEmpty())
                window = now;
            type({"key", "alt+F4"});
            return waitUntil([&] { return !ended.isEmpty(); }, 3s);
        },
        30s));
    EXPECT_EQ(demo.app().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(demo.app().exitCode(), 0);
}
