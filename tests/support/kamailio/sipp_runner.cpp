#include "support/kamailio/sipp_runner.h"

#include "support/wait_until.h"

#include <QProcess>

namespace talvenet::testing {

QString sippScenario(const QString &name)
{
    return QStringLiteral(HALVESTRA_SOURCE_DIR "/tests/support/kamailio/") + name;
}

SippResult runSipp(const QString &scenarioFile, int proxyPort, const QStringList &extra,
                   int timeoutMs)
{
    SippResult result;
    QProcess sipp;
    sipp.setProcessChannelMode(QProcess::MergedChannels);
    if (qEnvironmentVariableIsSet("SIPP_TRACE_DIR"))
        sipp.setWorkingDirectory(qEnvironmentVariable("SIPP_TRACE_DIR"));
    sipp.start("sipp", QStringList{"127.0.0.1:" + QString::number(proxyPort), "-sf", scenarioFile,
                                   "-i", "127.0.0.1", "-m", "1", "-nostdin", "-timeout",
                                   QString::number(timeoutMs / 1000) + "s", "-timeout_error"} +
                           (qEnvironmentVariableIsSet("SIPP_TRACE_DIR") ? QStringList{"-trace_msg"}
                                                                        : QStringList{}) +
                           extra);
    if (!sipp.waitForStarted(5000)) {
        result.output = "sipp did not start: " + sipp.errorString();
        return result;
    }
    // The stack answers on this thread, so the event loop keeps running while sipp plays.
    result.finished = waitUntil([&] { return sipp.state() == QProcess::NotRunning; },
                                std::chrono::milliseconds(timeoutMs + 5000));
    if (!result.finished) {
        sipp.kill();
        sipp.waitForFinished(5000);
    }
    result.exitCode = sipp.exitCode();
    result.output = QString::fromUtf8(sipp.readAll());
    return result;
}

} // namespace talvenet::testing
