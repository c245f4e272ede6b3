/*
 * Runs one xdg-open process per file and turns its end, its failure to start or a timer into a
 * single call of done. The process gets the canonical path that the check returned, not the one
 * passed in.
 */
#include "host/file_opener.h"

#include "host/file_open_policy.h"

#include <QProcess>
#include <QTimer>

#include <memory>

namespace halvestra {

FileOpener::FileOpener(QObject *parent)
    : QObject(parent)
{}

void FileOpener::open(const QString &path, std::function<void(bool)> done)
{
    const std::optional<QString> file = openableFile(path);
    if (!file) {
        done(false);
        return;
    }
    // Answered once: by the opener's end, its failure to start, or the time limit.
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    // The shared function is emptied before it is called, so a process ending after the 3000 ms
    // timer finds nothing left to call.
    const auto reply = [answer](bool opened) {
        if (auto f = std::exchange(*answer, nullptr))
            f(opened);
    };
    auto *opener = new QProcess(this);
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({*file});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(opener, &QProcess::finished, opener, [opener, reply](int code, QProcess::ExitStatus s) {
        reply(s == QProcess::NormalExit && code == 0);
        opener->deleteLater();
    });
    connect(opener, &QProcess::errorOccurred, opener, [opener, reply](QProcess::ProcessError e) {
        // Other errors, such as a crash, are followed by finished(), which replies and cleans up;
        // after a failed start it never comes.
        if (e != QProcess::FailedToStart)
            return;
        reply(false);
        opener->deleteLater();
    });
    // Bound to the process object, so deleting that cancels the timer.
    QTimer::singleShot(startedAfter, opener, [reply] { reply(true); });
    opener->start();
}

} // namespace halvestra
