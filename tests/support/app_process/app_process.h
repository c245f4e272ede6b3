#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class PrivateSessionBus;

// A fixture around the real `halvestra` executable on the test environment's X display
// (scripts/test-env.sh), seen the way a user's desktop sees it: through the X server.
class AppProcessTest : public ::testing::Test
{
protected:
    QProcess app;
    // Each test's instance is alone in its own runtime folder (one instance per session).
    QTemporaryDir runtime;
    // The executable start() runs: the build's own unless a test installs a copy elsewhere.
    QString executable = QStringLiteral(HALVESTRA_BINARY_DIR "/halvestra");

    AppProcessTest();
    ~AppProcessTest() override;

    // Skips the test unless an X display and xwininfo/xprop are there (and a session bus when
    // asked for); returns whether it may go on. An app of a test that does not ask for the
    // session bus gets a bus of its own: apps of tests running side by side would otherwise
    // share the keychain, and one reading a session another test is writing clears it as torn.
    bool requireDisplay(bool sessionBus = false);
    void TearDown() override;

    // The environment the app runs in: xcb on the test display, this test's runtime folder.
    QProcessEnvironment environment() const;
    // The same, pointed at the test environment's sound server, whose source is its microphone:
    // the app's own runtime folder has none, and answering a call fails without a microphone.
    QProcessEnvironment environmentWithSoundServer() const;
    // Starts the app with these arguments (and the environment above unless one is given).
    void start(const QStringList &arguments = {});
    void start(const QStringList &arguments, const QProcessEnvironment &env);
    // Kills the app and waits for it to end.
    void stop();

    // The standard output of a short helper run.
    static QString run(const QString &program, const QStringList &arguments,
                       const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

    // The id of the largest viewable top-level window titled "Halvestra" of this test's process
    // (tests run in parallel on one display), or empty.
    QString mappedWindow() const;

    // Photographs a window as the screen shows it, through the X server, and saves it to file.
    // Null when the window cannot be read (not mapped, or gone).
    static QImage photograph(const QString &window, const QString &file);

private:
    std::unique_ptr<PrivateSessionBus> m_ownBus;
};
