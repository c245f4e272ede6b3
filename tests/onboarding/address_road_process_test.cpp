#include "keychain_session.h"
#include "sign_in_process.h"

#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString loginPath = QStringLiteral("/api/v1/mobile/login");

// The Exec line of a desktop entry as written, or empty.
QString execLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return {};
}

} // namespace

// The address road of the real app, installed in a folder whose name holds a space, with the
// user's XDG config home of its own: the open-at-login box decides its autostart entry.
class AddressRoadProcess : public SignInProcess
{
protected:
    QTemporaryDir installed;
    QTemporaryDir config;

    void SetUp() override
    {
        SignInProcess::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The app's own certificate download gives up after 5 s, which a build several times
        // slower (the sanitizer's) overruns against a fake PBX just as slow.
        if (qEnvironmentVariableIntValue("HALVESTRA_WAIT_SCALE") > 1)
            GTEST_SKIP() << "the app's own network waits do not stretch with the build's speed";
        artefactFolder = QStringLiteral("signin");
        const QString folder = installed.filePath(QStringLiteral("Halvestra app"));
        ASSERT_TRUE(QDir().mkpath(folder));
        executable = folder + QStringLiteral("/halvestra");
        ASSERT_TRUE(QFile::copy(QStringLiteral(HALVESTRA_BINARY_DIR "/halvestra"), executable));
        pbx.subscriber.password = QStringLiteral("open sesame 7");
    }

    // The app's environment with the system language set to `language`.
    QProcessEnvironment env(const QString &language) const
    {
        auto e = environment();
        e.insert("HALVESTRA_APP_LIBRARY", QStringLiteral(HALVESTRA_BINARY_DIR "/libApp.so"));
        e.insert("XDG_CONFIG_HOME", config.path());
        e.remove("LC_ALL");
        e.remove("LC_MESSAGES");
        e.insert("LANGUAGE", language);
        e.insert("LANG",
                 language == u"pl" ? QStringLiteral("pl_PL.UTF-8") : QStringLiteral("en_US.UTF-8"));
        return e;
    }

    QString entryPath() const
    {
        return config.filePath(QStringLiteral("autostart/io.tamor.halvestra.desktop"));
    }

    // From the first run through the address page to the signed-in shell, by keys and clicks
    // only; the open-at-login box is unticked on the way when `openAtLogin` is false.
    void walk(const QString &language, bool openAtLogin)
    {
        pbx.server().clearRequests();
        start({}, env(language));
        QString window;
        ASSERT_TRUE(waitUntil([&] { return !(window = mappedWindow()).isEmpty(); }, 20s));
        const auto name = [&](const char *page) {
            return QStringLiteral("road-%1-%2.png").arg(QString::fromLatin1(page), language);
        };

        QImage shot;
        std::optional<QPoint> target;
        ASSERT_TRUE(waitUntil(
            [&] {
                shot = photograph(window, name("first-run"));
                return pasteButton(shot) && (target = lowestOutlinedButton(shot));
            },
            20s));
        click(window, *target); // "Sign in with the PBX address"

        // The address page: its main button sits at the bottom, its field is the page's first.
        ASSERT_TRUE(waitUntil(
            [&] {
                shot = photograph(window, name("address"));
                const auto check = lowestFilledButton(shot);
                return check && check->y() > shot.height() - 100 && (target = firstField(shot));
            },
            10s));
        click(window, *target);
        type(window, QStringLiteral("https://127.0.0.1:%1").arg(pbx.server().port()));
        press(window, {"Return"}); // the field's action key checks the address

        // The sign-in page: the PBX's CA was trusted on first use, so the fingerprint shows.
        ASSERT_TRUE(waitUntil(
            [&] {
                shot = photograph(window, name("login"));
                if ((target = belowFirstUseCard(shot)))
                    return true;
                // A slow machine may time the check out; the user tries again.
                const auto check = lowestFilledButton(shot);
                if (showsError(shot) && check)
                    click(window, *check);
                return false;
            },
            20s));
        EXPECT_EQ(pbx.server().requestsTo(QStringLiteral("/api/v1/runtime")).size(), 1);
        // The number field has the focus; its action key moves on to the password.
        type(window, QStringLiteral("101"));
        press(window, {"Return"});
        type(window, pbx.subscriber.password);
        if (openAtLogin) {
            press(window, {"Return"}); // the password's action key signs in
        } else {
            // The open-at-login row follows the card; the whole row toggles the box.
            click(window, *target + QPoint(12, 16 + 10));
            const auto signIn = lowestFilledButton(shot);
            ASSERT_TRUE(signIn);
            photograph(window, name("login-unticked"));
            click(window, *signIn); // "Fingerprint matches, sign in"
        }
        ASSERT_TRUE(waitUntil([&] { return !pbx.server().requestsTo(loginPath).isEmpty(); }, 10s));
        ASSERT_TRUE(waitUntil([&] { return !keychain_session::storedToken().isEmpty(); }, 10s));
        const QJsonObject body = pbx.server().requestsTo(loginPath).first().json().toObject();
        EXPECT_EQ(body.value("number").toString(), "101");
        EXPECT_EQ(body.value("password").toString(), pbx.subscriber.password);
        EXPECT_TRUE(waitUntil(
            [&] {
                shot = photograph(window, name("shell"));
                return !shot.isNull() && !showsBrandPanel(shot);
            },
            10s));
    }
};

TEST_F(AddressRoadProcess, TheBoxTickedRegistersTheLoginItemAndUntickedRemovesIt)
{
    walk(QStringLiteral("en"), true);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(entryPath()); }, 10s));
    // Quoted by the Desktop Entry rules: the folder's space stays inside the one argument.
    const QString exec = execLine(entryPath());
    EXPECT_EQ(exec, u'"' + executable + QStringLiteral("\" --background"));

    // The session's launcher runs the line without a shell of ours: the app starts in the
    // background, restores its session and shows no window.
    stop();
    pbx.server().clearRequests();
    const QString issued = keychain_session::storedToken();
    executable = QStringLiteral("/bin/sh");
    start({QStringLiteral("-c"), QStringLiteral("exec ") + exec}, env(QStringLiteral("en")));
    ASSERT_TRUE(waitUntil(
        [&] {
            return !pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/session")).isEmpty();
        },
        20s));
    EXPECT_EQ(pbx.server()
                  .requestsTo(QStringLiteral("/api/v1/mobile/session"))
                  .first()
                  .header("authorization"),
              "Bearer " + issued.toUtf8());
    EXPECT_TRUE(mappedWindow().isEmpty()) << "started at login, the window stays hidden";
    stop();

    // Signed out, with the system language Polish, and the box unticked: the entry goes.
    keychain_session::clear();
    executable = installed.filePath(QStringLiteral("Halvestra app/halvestra"));
    walk(QStringLiteral("pl"), false);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(entryPath()); }, 10s));
}
