/*
 * Starts the app as a separate process on an X display and finds its window with the xwininfo and
 * xprop tools. A test first calls requireDisplay(), which may skip it and also decides which
 * session bus the process gets. The environment is built from that choice, start() launches with
 * it, and window lookup relies on the process id of the running app.
 */
#include "support/app_process/app_process.h"

#include "support/app_process/x_photograph.h"
#include "support/ends_with_test.h"
#include "support/private_bus/private_session_bus.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

AppProcessTest::AppProcessTest() = default;

AppProcessTest::~AppProcessTest() = default;

bool AppProcessTest::requireDisplay(bool sessionBus)
{
    if (qEnvironmentVariable("DISPLAY").isEmpty() ||
        QStandardPaths::findExecutable("xwininfo").isEmpty() ||
        QStandardPaths::findExecutable("xprop").isEmpty()) {
        // The skip macro returns from the function it is in, hence the lambda.
        [] { GTEST_SKIP_("needs an X display, xwininfo and xprop (scripts/test-env.sh)"); }();
        // The skip has only left the lambda, so false tells the caller to go no further.
        return false;
    }
    if (sessionBus && qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty()) {
        [] { GTEST_SKIP_("needs a session bus (scripts/test-env.sh)"); }();
        return false;
    }
    // A test that does not ask for the user's session bus gets a private one, which environment()
    // hands to the app.
    if (!sessionBus)
        m_ownBus = std::make_unique<PrivateSessionBus>();
    return true;
}

void AppProcessTest::TearDown()
{
    stop();
}

QProcessEnvironment AppProcessTest::environment() const
{
    auto env = QProcessEnvironment::systemEnvironment();
    // The X tools can only see the window if Qt draws through xcb.
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    if (m_ownBus && !m_ownBus->address().isEmpty())
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_ownBus->address());
    return env;
}

QProcessEnvironment AppProcessTest::environmentWithSoundServer() const
{
    QProcessEnvironment env = environment();
    // environment() has replaced the runtime directory, so the sound server's socket is looked up
    // in the test's own one. With /run/user/1000 the app gets unix:/run/user/1000/pulse/native; a
    // PULSE_SERVER already set is kept.
    const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native";
    if (!qEnvironmentVariableIsSet("PULSE_SERVER") && QFile::exists(socket))
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket);
    return env;
}

void AppProcessTest::start(const QStringList &arguments)
{
    start(arguments, environment());
}

void AppProcessTest::start(const QStringList &arguments, const QProcessEnvironment &env)
{
    // A runtime directory is expected to be open to its owner only.
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithThisTest(app);
    app.start(executable, arguments);
    // A failed assertion returns from this function only; the calling test carries on unless it
    // checks.
    ASSERT_TRUE(app.waitForStarted(10000));
}

void AppProcessTest::stop()
{
    // The check makes a second call harmless, as when a test stops the app and TearDown() follows.
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished(5000);
    }
}

QString AppProcessTest::run(const QString &program, const QStringList &arguments,
                            const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    // Blocks without turning the caller's event loop. A program that cannot start yields an empty
    // string, which callers see as no match.
    p.waitForFinished(20000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QString AppProcessTest::mappedWindow() const
{
    const QString pid = QString::number(app.processId());
    const QString tree = run("xwininfo", {"-root", "-children"});
    static const QRegularExpression line(R"(^\s*(0x[0-9a-f]+) "Halvestra":)",
                                         QRegularExpression::MultilineOption);
    // The app's other windows (the incoming-call notice, the mini call window) carry its title
    // too; the main window is the largest of them.
    static const QRegularExpression width(R"(Width: (\d+))");
    static const QRegularExpression height(R"(Height: (\d+))");
    QString largest;
    // Starting below zero lets even a window of area 0 be chosen.
    qint64 largestArea = -1;
    for (auto it = line.globalMatch(tree); it.hasNext();) {
        const QString id = it.next().captured(1);
        // The " = " before the number forces a whole match: process 123 does not match a window of
        // 4123.
        if (!run("xprop", {"-id", id, "_NET_WM_PID"}).trimmed().endsWith(" = " + pid))
            continue;
        const QString info = run("xwininfo", {"-id", id});
        // A window that closed since the listing gives no such line and is passed over too.
        if (!info.contains("Map State: IsViewable"))
            continue;
        const qint64 area = width.match(info).captured(1).toLongLong() *
                            height.match(info).captured(1).toLongLong();
        if (area > largestArea) {
            largest = id;
            largestArea = area;
        }
    }
    // Empty while no window qualifies, so callers can poll until it is not.
    return largest;
}

QImage AppProcessTest::photograph(const QString &window, const QString &file)
{
    // Removing the old picture first keeps a failed shot from leaving an earlier one behind.
    QFile::remove(file);
    QImage shot = photographThroughX(window);
    if (!shot.isNull())
        shot.save(file);
    return shot;
}
