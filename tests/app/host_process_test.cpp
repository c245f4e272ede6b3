/*
 * Runs the built executable as a separate process and judges it from outside: by its mapped
 * window, its socket file, its exit code and its error output. Tests that expect the application
 * to stay up also check that the process is still running at the end.
 */
#include "support/app_process/app_process.h"
#include "support/wait_until.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The real executable, inspected through the X server.
class HostProcessTest : public AppProcessTest
{
protected:
    void SetUp() override { requireDisplay(); }
};

TEST_F(HostProcessTest, OpensTheHalvestraWindow)
{
    start({});
    QString id;
    // The assignment inside the condition keeps the id from the last poll, which the xwininfo and
    // xprop calls below need.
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
    // The socket file shows that the first process has got far enough to be found. Starting the
    // second one earlier would leave it open which of them becomes the running instance.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(runtime.filePath("halvestra.socket")); },
                          std::chrono::seconds(20)));
    EXPECT_TRUE(mappedWindow().isEmpty());

    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(QStringLiteral(HALVESTRA_BINARY_DIR "/halvestra"), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    // The second process ends by itself with success, so the window that appears next belongs to
    // the first.
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return !mappedWindow().isEmpty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(HostProcessTest, FailsClearlyWithoutTheLibrary)
{
    auto env = environment();
    // Needs no X window here: the process is expected to end with code 1 once the library path
    // turns out to lead nowhere.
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
