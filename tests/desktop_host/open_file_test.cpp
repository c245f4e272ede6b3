/*
 * Checks which files the host agrees to open and what the opener then receives. The fixture
 * registers a small recording script as the default application for plain text, so a path goes
 * from the library through the host and the real xdg-open into a record file that the tests read
 * back. The script runs in another process, so tests poll the record after a successful open. A
 * refusal answers false, and a later successful open shows that the record holds nothing else. The
 * last test calls the policy function directly, without the fixture.
 */
#include "host_channel_fixture.h"

#include "features/desktop/desktop_file_gateway.h"
#include "host/file_open_policy.h"

#include "support/desktop_session/desktop_session_environment.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// The default permissions leave out the execute bit, because the host refuses even plain text that
// carries it. A failed assertion here ends only this helper; the calling test goes on.
void writeFile(const QString &path, const QByteArray &content,
               QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
    file.close();
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
}

// The real xdg-open, with a handler of the test's own as the default application for plain
// text: a desktop entry in the test's data folder whose program records its arguments.
class OpenFile : public ::testing::Test
{
protected:
    // The record lies in this folder, which is new for each test, so no test sees what an earlier
    // one opened.
    QTemporaryDir files;
    QString record;
    std::unique_ptr<HostChannel> channel;

    void SetUp() override
    {
        if (QStandardPaths::findExecutable("xdg-open").isEmpty() ||
            qEnvironmentVariable("DISPLAY").isEmpty())
            GTEST_SKIP() << "needs xdg-open and a display (scripts/test-env.sh)";
        // Outside any known desktop xdg-open asks the desktop entries for the default.
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID"})
            qunsetenv(name);
        record = files.filePath("opened.record");
        const QString handler = files.filePath("record-opened");
        // The script appends every argument followed by a line "--". A name that was split on its
        // way would show up as several entries, and repeated opens add up in the same record.
        writeFile(handler,
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done >> '" +
                      record.toUtf8() + "'\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString applications =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
        QDir().mkpath(applications);
        // The entry has a fixed name outside the temporary folder, so each SetUp overwrites it
        // with the path of the current handler.
        writeFile(applications + "/halvestra-test-recorder.desktop",
                  "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + handler.toUtf8() +
                      " %f\nMimeType=text/plain;\n");
        const QString config =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QDir().mkpath(config);
        // The name here must match the desktop file written above, or plain text would not lead to
        // the recorder.
        writeFile(config + "/mimeapps.list",
                  "[Default Applications]\ntext/plain=halvestra-test-recorder.desktop\n");
        // Notifications play no part here; the test binary's private bus serves.
        ASSERT_NE(DesktopSessionEnvironment::session(), nullptr);
        channel = std::make_unique<HostChannel>(DesktopSessionEnvironment::session()->bus());
    }

    // A record that does not exist yet gives an empty list, so tests can poll this until the
    // script has run.
    QStringList opened() const
    {
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // One opened file leaves "/tmp/a b.txt", a newline, "--" and a newline. Splitting gives
        // the path and an empty rest, which is then removed.
        QStringList arguments = QString::fromUtf8(file.readAll()).split("\n--\n");
        arguments.removeAll(QString());
        return arguments;
    }
};

TEST_F(OpenFile, AnAwkwardNameArrivesAsOneArgument)
{
    // Quotes, a semicolon, a command substitution and an ampersand would each change the result if
    // any step passed the name through a shell unquoted.
    const QString path = files.filePath("it's a \"note\"; rm -rf ~ $(id) & more.txt");
    writeFile(path, "hello\n");
    EXPECT_TRUE(runSync(channel->library.openFile(path)));
    ASSERT_TRUE(waitUntil([&] { return !opened().isEmpty(); }));
    // The expected value is canonical because the host opens the resolved path, and the temporary
    // folder may itself lie behind a link.
    EXPECT_EQ(opened(), QStringList{QFileInfo(path).canonicalFilePath()});
}

TEST_F(OpenFile, ALinkIsResolvedBeforeOpening)
{
    const QString target = files.filePath("target.txt");
    writeFile(target, "hello\n");
    const QString link = files.filePath("-link.txt");
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_TRUE(runSync(channel->library.openFile(link)));
    ASSERT_TRUE(waitUntil([&] { return !opened().isEmpty(); }));
    EXPECT_EQ(opened(), QStringList{QFileInfo(target).canonicalFilePath()});
}

// Everything that is not a plain, existing document answers false and starts nothing.
TEST_F(OpenFile, ProgramsScriptsLaunchersAndNonFilesAreRefused)
{
    const QFile::Permissions plain = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions runnable = plain | QFile::ExeOwner;
    // A real program from this machine, later written under two names without the execute bit, so
    // that only its content can give it away.
    QFile elf(QStandardPaths::findExecutable("true"));
    ASSERT_TRUE(elf.open(QIODevice::ReadOnly));
    const QByteArray program = elf.readAll();
    // The rows separate the grounds for refusal. In "runnable.txt" it is the execute bit alone, in
    // "script-without-exec-bit.txt" the first line, and in "tool.py" and "run.bat", which hold
    // ordinary text, the name.
    const struct
    {
        const char *name;
        QByteArray content;
        QFile::Permissions permissions;
    } files_[] = {
        {"launcher.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c id\n", plain},
        {"notes.txt.desktop", "[Desktop Entry]\nType=Application\nExec=id\n", plain},
        {"script.sh", "#!/bin/sh\nid\n", runnable},
        {"script-without-exec-bit.txt", "#!/bin/sh\nid\n", plain},
        {"runnable.txt", "just text\n", runnable},
        {"program", program, plain},
        {"program.txt", program, plain},
        {"setup.exe", "MZ\x90\x00 windows", plain},
        {"setup.txt", "MZ\x90\x00 windows", plain},
        {"run.bat", "echo hi\r\n", plain},
        {"app.AppImage", "AI\x02 not really", plain},
        {"tool.py", "print('hi')\n", plain},
    };
    for (const auto &f : files_) {
        SCOPED_TRACE(f.name);
        const QString path = this->files.filePath(QString::fromLatin1(f.name));
        writeFile(path, f.content, f.permissions);
        EXPECT_FALSE(runSync(channel->library.openFile(path)));
    }
    EXPECT_FALSE(runSync(channel->library.openFile(this->files.filePath("missing.txt"))));
    EXPECT_FALSE(runSync(channel->library.openFile(this->files.path()))); // a folder
    EXPECT_FALSE(runSync(channel->library.openFile("relative.txt")));
    EXPECT_FALSE(runSync(channel->library.openFile(QString())));
    // The link exists but its target does not, so there is no canonical path to open.
    const QString dangling = this->files.filePath("dangling.txt");
    ASSERT_TRUE(QFile::link(this->files.filePath("gone.txt"), dangling));
    EXPECT_FALSE(runSync(channel->library.openFile(dangling)));

    // A plain document opened last shows that nothing before it reached the opener.
    const QString document = this->files.filePath("document.txt");
    writeFile(document, "plain\n");
    EXPECT_TRUE(runSync(channel->library.openFile(document)));
    ASSERT_TRUE(waitUntil([&] { return !opened().isEmpty(); }));
    EXPECT_EQ(opened(), QStringList{QFileInfo(document).canonicalFilePath()});
}

// The file gateway of the computer opens its downloads through the host, which still refuses
// programs, whatever name the PBX gave them.
TEST_F(OpenFile, TheFileGatewayOpensDownloadsThroughTheHost)
{
    // The aliasing constructor with an empty owner makes a shared pointer that owns nothing. The
    // channel keeps the library object, and it outlives this local gateway.
    DesktopFileGateway gateway(
        std::shared_ptr<DesktopSystem>(std::shared_ptr<DesktopSystem>(), &channel->library));
    EXPECT_TRUE(gateway.copiesOnAdopt());
    // Stores the bytes the way a download does: ask the gateway for a target path, then feed it
    // chunks until the source reports the end.
    const auto download = [&](const QString &node, const QString &name, const QByteArray &bytes) {
        const QString path = runSync(gateway.downloadTarget(node, 1, name));
        // Shared ownership keeps the remaining bytes alive and common to all calls of the source,
        // even when the callable is copied.
        auto left = std::make_shared<QByteArray>(bytes);
        runSync(gateway.write(
            path,
            [left]() -> QCoro::Task<std::optional<QByteArray>> {
                if (left->isEmpty())
                    co_return std::nullopt;
                // The first call hands over everything and leaves the buffer empty, so the second
                // one returns nullopt, which ends the write.
                co_return std::exchange(*left, QByteArray());
            },
            false, [](qint64) {}));
        return path;
    };
    // The type passed to open says plain text, but the content starts with "#!", and that decides.
    EXPECT_FALSE(runSync(gateway.open(download("n1", "run.txt", "#!/bin/sh\nid\n"), "text/plain")));
    const QString report = download("n2", "report.txt", "plain\n");
    EXPECT_TRUE(runSync(gateway.open(report, "text/plain")));
    ASSERT_TRUE(waitUntil([&] { return !opened().isEmpty(); }));
    EXPECT_EQ(opened(), QStringList{QFileInfo(report).canonicalFilePath()});
    runSync(gateway.wipe());
}

TEST(FileOpenPolicy, GivesTheCanonicalPathOfADocument)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/../a.pdf");
    // The folder has to exist although the path leaves it again at once: the file system walks
    // through "sub" before it follows "..".
    QDir().mkpath(dir.filePath("sub"));
    writeFile(dir.filePath("a.pdf"), "%PDF-1.4\n");
    EXPECT_EQ(openableFile(path), QFileInfo(dir.filePath("a.pdf")).canonicalFilePath());
}

} // namespace
