/*
 * Looks after recordings as files and converts loudness; capturing sound is left to the
 * subclasses. newPath() and sweepLeftovers() share one folder and one name pattern, so what an
 * interrupted run left behind can be found again by name alone. The sweep does not tell old
 * recordings from current ones, so it has to run before this run's first recording.
 */
#include "platform/audio/voice_recorder.h"

#include "platform/private_folder/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace halvestra {

namespace {

const QString kPrefix = QStringLiteral("voice-");
const QString kSuffix = QStringLiteral(".m4a");

} // namespace

VoiceRecorder::~VoiceRecorder() = default;

void VoiceRecorder::remove(const QString &path) const
{
    QFile::remove(path);
}

QString VoiceRecorder::newPath() const
{
    const QString folder = privateTempFolder();
    // Recordings are the user's voice: never in a folder another local user can read or plant
    // names in.
    if (!ensurePrivateFolder(folder))
        throw VoiceRecorderError("the private temporary folder is not private");
    return folder + u'/' + kPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces) + kSuffix;
}

qint64 VoiceRecorder::lengthOf(const QString &path) const
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : -1;
}

double VoiceRecorder::levelOf(double dbfs)
{
    // NaN compares false with both bounds, so std::clamp would pass it on to the caller.
    if (std::isnan(dbfs))
        return 0;
    // -25 dBFS gives 0.5; -60 gives -0.2 and is raised to 0; +3 gives 1.06 and is cut to 1.
    return std::clamp((dbfs + 50.0) / 50.0, 0.0, 1.0);
}

void VoiceRecorder::sweepLeftovers()
{
    const QString folder = privateTempFolder();
    if (!isPrivateFolder(folder))
        return;
    QDir dir(folder);
    // QDir::System adds dangling links and special files, which QDir::Files alone leaves out.
    const QStringList names = dir.entryList({kPrefix + u'*' + kSuffix}, QDir::Files | QDir::System);
    for (const QString &name : names)
        dir.remove(name);
}

} // namespace halvestra
