/*
 * Examines and creates audio files by running gst-launch-1.0 as a child process. Reading takes two
 * runs over the same file: a verbose one that only demuxes, whose printed caps are searched, and a
 * quiet one that decodes to raw samples on standard output. Writing is a single pipeline from a
 * test tone to an MP4 file.
 */
#include "support/pulse_audio/media_file.h"

#include "support/pulse_audio/test_sinks.h"

#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace {

// Hands back what reached standard output within 30 seconds, whatever the exit code, so a program
// that cannot start gives an empty array.
QByteArray launch(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("gst-launch-1.0"), arguments);
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

} // namespace

MediaFile MediaFile::read(const QString &path)
{
    MediaFile file;
    const QString source = QStringLiteral("location=") + path;
    const QString verbose = QString::fromUtf8(
        launch({QStringLiteral("-v"), QStringLiteral("filesrc"), source, QStringLiteral("!"),
                QStringLiteral("qtdemux"), QStringLiteral("!"), QStringLiteral("fakesink")}));
    // The verbose run prints caps line by line. The first audio/mpeg entry is taken up to the end
    // of its line, and a file without one leaves streamCaps empty.
    const QRegularExpressionMatch caps =
        QRegularExpression(QStringLiteral("caps = (audio/mpeg[^\\n]*)")).match(verbose);
    file.streamCaps = caps.hasMatch() ? caps.captured(1) : QString();
    // Samples share standard output with anything gst-launch prints, so -q is needed to keep text
    // from being read as sound. The caps must match samplesOf() and `rate`: 32,000 bytes become
    // 16,000 samples, which seconds() reports as 1.
    file.samples = samplesOf(
        launch({QStringLiteral("-q"), QStringLiteral("filesrc"), source, QStringLiteral("!"),
                QStringLiteral("decodebin"), QStringLiteral("!"), QStringLiteral("audioconvert"),
                QStringLiteral("!"), QStringLiteral("audioresample"), QStringLiteral("!"),
                QStringLiteral("audio/x-raw,format=S16LE,channels=1,rate=%1").arg(rate),
                QStringLiteral("!"), QStringLiteral("fdsink"), QStringLiteral("fd=1")}));
    return file;
}

bool writeToneFile(const QString &path, double hz, int milliseconds)
{
    QProcess process;
    // 1,024 samples a buffer at 44.1 kHz.
    const int buffers = int(std::ceil(milliseconds * 44.1 / 1024.0));
    // Rounding up makes the tone at least as long as asked: 1000 ms needs 43.07 buffers, so 44 are
    // made, about 1,022 ms. The fixed count also ends the stream, which mp4mux needs to complete
    // the file.
    process.start(QStringLiteral("gst-launch-1.0"),
                  {QStringLiteral("-q"), QStringLiteral("audiotestsrc"),
                   QStringLiteral("freq=%1").arg(hz), QStringLiteral("volume=0.5"),
                   QStringLiteral("samplesperbuffer=1024"),
                   QStringLiteral("num-buffers=%1").arg(buffers), QStringLiteral("!"),
                   QStringLiteral("audio/x-raw,rate=44100,channels=1"), QStringLiteral("!"),
                   QStringLiteral("audioconvert"), QStringLiteral("!"), QStringLiteral("avenc_aac"),
                   QStringLiteral("!"), QStringLiteral("aacparse"), QStringLiteral("!"),
                   QStringLiteral("mp4mux"), QStringLiteral("!"), QStringLiteral("filesink"),
                   QStringLiteral("location=") + path});
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}
