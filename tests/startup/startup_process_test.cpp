#include "core/storage/platform_secure_key_value_storage.h"
#include "design/pbx_theme.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

QString artefact(const QString &name)
{
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/startup");
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

QString run(const QString &program, const QStringList &arguments,
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    p.waitForFinished(20000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The real executable on the test environment's X display with the real keychain, seen from
// outside: the window is photographed through the X server by a helper run of this binary.
class StartupProcess : public ::testing::Test
{
protected:
    QProcess app;
    QTemporaryDir runtime;

    void SetUp() override
    {
        if (qEnvironmentVariable("DISPLAY").isEmpty() ||
            qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty() ||
            QStandardPaths::findExecutable("xwininfo").isEmpty() ||
            QStandardPaths::findExecutable("xprop").isEmpty())
            GTEST_SKIP() << "needs an X display, a session bus and xwininfo/xprop "
                            "(scripts/test-env.sh)";
        clearSession();
    }
    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
        clearSession();
    }

    static void clearSession()
    {
        PlatformSecureKeyValueStorage storage;
        for (const char *k : {"halvestra.session.api_url", "halvestra.session.access_token",
                              "halvestra.session.identity"})
            runSync(storage.remove(QString::fromLatin1(k)));
    }

    void start()
    {
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(HALVESTRA_BINARY_DIR "/halvestra"), {});
        ASSERT_TRUE(app.waitForStarted(10000));
    }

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

    // Photographs the window through the X server (a helper run of this binary on xcb).
    QImage photograph(const QString &window, const QString &name) const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HALVESTRA_GRAB_WINDOW", window);
        env.insert("HALVESTRA_GRAB_FILE", artefact(name));
        QFile::remove(artefact(name));
        run(QCoreApplication::applicationFilePath(), {"--gtest_filter=WindowGrab.Grab"}, env);
        return QImage(artefact(name));
    }
};

// Not a test of its own: the helper the process tests run to photograph a window.
TEST(WindowGrab, Grab)
{
    const QString window = qEnvironmentVariable("HALVESTRA_GRAB_WINDOW");
    if (window.isEmpty())
        GTEST_SKIP() << "helper for the start-up process tests";
    bool ok = false;
    const WId id = window.toULongLong(&ok, 16);
    ASSERT_TRUE(ok);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(id);
    ASSERT_TRUE(shot.save(qEnvironmentVariable("HALVESTRA_GRAB_FILE")));
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 &&
           qAbs(a.blue() - b.blue()) <= 3;
}

} // namespace

// One test for both starts: they share the user's keychain, so they must not run side by side.
TEST_F(StartupProcess, ConnectPageWithoutASessionHistoryWithOne)
{
    start();
    QString window;
    ASSERT_TRUE(
        waitUntil([&] { return !(window = mappedWindow()).isEmpty(); }, std::chrono::seconds(20)));
    const PbxColors &colors = PbxTheme::light().colors;
    // The connect page (a placeholder until onboarding lands): the page colour, no tab bar.
    QImage shot;
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = photograph(window, QStringLiteral("process-connect.png"));
            return !shot.isNull() && near(shot.pixelColor(10, 10), colors.background) &&
                   near(shot.pixelColor(shot.width() / 2, shot.height() - 5), colors.background);
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(app.state(), QProcess::Running);
    app.kill();
    app.waitForFinished(5000);

    // Second start, now with a stored session.
    PlatformSecureKeyValueStorage storage;
    runSync(storage.write(QStringLiteral("halvestra.session.api_url"),
                          QStringLiteral("https://127.0.0.1:9/api")));
    runSync(storage.write(QStringLiteral("halvestra.session.access_token"), QStringLiteral("t")));
    start();
    ASSERT_TRUE(
        waitUntil([&] { return !(window = mappedWindow()).isEmpty(); }, std::chrono::seconds(20)));
    // The shell: the page colour at the top, the tab bar along the bottom.
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = photograph(window, QStringLiteral("process-history.png"));
            return !shot.isNull() && near(shot.pixelColor(10, 10), colors.background) &&
                   !near(shot.pixelColor(shot.width() / 2, shot.height() - 5), colors.background);
        },
        std::chrono::seconds(20)));
}
