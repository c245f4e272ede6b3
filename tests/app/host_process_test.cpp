#include "support/wait_until.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The real executable on the test environment's X display (scripts/test-env.sh), inspected
// the way a user's desktop sees it: through the X server.
class HostProcessTest : public ::testing::Test
{
protected:
    QProcess app;
    // Each test's instance is alone in its own runtime folder (one instance per session).
    QTemporaryDir runtime;

    QProcessEnvironment environment() const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        return env;
    }

    void SetUp() override
    {
        if (qEnvironmentVariable("DISPLAY").isEmpty() ||
            QStandardPaths::findExecutable("xwininfo").isEmpty() ||
            QStandardPaths::findExecutable("xprop").isEmpty())
            GTEST_SKIP() << "needs an X display, xwininfo and xprop (scripts/test-env.sh)";
    }
    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }

    void start(const QStringList &arguments)
    {
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        app.setProcessEnvironment(environment());
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(HALVESTRA_BINARY_DIR "/halvestra"), arguments);
        ASSERT_TRUE(app.waitForStarted(10000));
    }

    static QString run(const QString &program, const QStringList &arguments)
    {
        QProcess p;
        p.start(program, arguments);
        p.waitForFinished(10000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

    // The id of a viewable top-level window titled "Halvestra" of this test's process (tests
    // run in parallel on one display), or empty.
    QString mappedWindow() const
    {
        const QString pid = QString::number(app.processId());
        const QString tree = run("xwininfo", {"-root", "-children"});
        static const QRegularExpression line(R"(^\s*(0x[0-9a-f]+) "Halvestra":)",
                                             QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(tree); it.hasNext();) {
            const QString id = it.next().captured(1);
            if (!run("xprop", {"-id", id, "_NET_WM_PID"}).trimmed().endsWith(" = " + pid))
                continue;
            if (run("xwininfo", {"-id", id}).contains("Map State: IsViewable"))
                return id;
        }
        return {};
    }
};

TEST_F(HostProcessTest, OpensTheHalvestraWindow)
{
    start({});
    QString id;
    ASSERT_TRUE(
        waitUntil([&] { return !(id = mappedWindow()).isEmpty(); }, std::chrono::seconds(20)));
    const QString info = run("xwininfo", {"-id", id});
    EXPECT_TRUE(info.contains("Width: 1280")) << info.toStdString();
    EXPECT_TRUE(info.contains("Height: 800")) << info.toStdString();
    const QString hints = run("xprop", {"-id", id, "WM_NORMAL_HINTS"});
    EXPECT_TRUE(hints.contains("minimum size: 360 by 480")) << hints.toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(HostProcessTest, InTheBackgroundNoWindowIsMapped)
{
    start({"--background"});
    // Bounded watch for a window that must not appear, as long as the visible start takes.
    EXPECT_FALSE(waitUntil([&] { return !mappedWindow().isEmpty(); }, std::chrono::seconds(3)));
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(HostProcessTest, ASecondStartBringsTheHiddenWindowBack)
{
    start({"--background"});
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(runtime.filePath("halvestra.socket")); },
                          std::chrono::seconds(20)));
    EXPECT_TRUE(mappedWindow().isEmpty());

    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(QStringLiteral(HALVESTRA_BINARY_DIR "/halvestra"), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return !mappedWindow().isEmpty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(HostProcessTest, FailsClearlyWithoutTheLibrary)
{
    auto env = environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HALVESTRA_APP_LIBRARY", "/nonexistent/libApp.so");
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(HALVESTRA_BINARY_DIR "/halvestra"), {});
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(app.readAllStandardError())
                    .contains("Cannot load the application library"));
}

} // namespace
