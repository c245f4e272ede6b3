#include "support/pulse_audio/media_file.h"

#include "support/pulse_audio/test_sinks.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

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
    const QRegularExpressionMatch caps =
        QRegularExpression(QStringLiteral("caps = (audio/mpeg[^\\n]*)")).match(verbose);
    file.streamCaps = caps.hasMatch() ? caps.captured(1) : QString();
    file.samples = samplesOf(
        launch({QStringLiteral("-q"), QStringLiteral("filesrc"), source, QStringLiteral("!"),
                QStringLiteral("decodebin"), QStringLiteral("!"), QStringLiteral("audioconvert"),
                QStringLiteral("!"), QStringLiteral("audioresample"), QStringLiteral("!"),
                QStringLiteral("audio/x-raw,format=S16LE,channels=1,rate=%1").arg(rate),
                QStringLiteral("!"), QStringLiteral("fdsink"), QStringLiteral("fd=1")}));
    return file;
}
