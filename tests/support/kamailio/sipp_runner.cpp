/*
 * Plays sipp scenarios as child processes against a proxy on loopback. Constructing a SippProcess
 * starts sipp and, when the arguments name its UDP port, holds the test until that port is bound;
 * finish() then waits for the end and returns the exit code and output. A failed start is kept as
 * text and surfaces in finish(). runSipp() does both steps in one call.
 */
#include "support/kamailio/sipp_runner.h"

#include "support/ends_with_test.h"
#include "support/wait_until.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace talvenet::testing {

QString sippScenario(const QString &name)
{
    return QStringLiteral(HALVESTRA_SOURCE_DIR "/tests/support/kamailio/") + name;
}

namespace {

QString logFileFor(const QString &scenarioFile, const QTemporaryDir &scratch)
{
    // The running number keeps repeated runs of one scenario apart in a shared SIPP_TRACE_DIR:
    // uac.xml run twice in a row from the start gives uac_0_messages.log and uac_1_messages.log.
    static QAtomicInt counter;
    const QString name = QFileInfo(scenarioFile).completeBaseName() + "_" +
                         QString::number(counter.fetchAndAddRelaxed(1)) + "_messages.log";
    if (qEnvironmentVariableIsSet("SIPP_TRACE_DIR"))
        return qEnvironmentVariable("SIPP_TRACE_DIR") + "/" + name;
    return scratch.filePath(name);
}

// The UDP port sipp is told to take with -p, if any.
std::optional<int> ownPort(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf("-p");
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return arguments[at + 1].toInt();
}

bool udpPortTaken(int port)
{
    // "sl local_address ..." with the address as hex "0100007F:13C4".
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char *table : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine();
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() > 1 && fields[1].endsWith(local))
                return true;
        }
    }
    return false;
}

} // namespace

SippProcess::SippProcess(const QString &scenarioFile, int proxyPort, const QStringList &extra,
                         int timeoutMs)
    : m_logFile(logFileFor(scenarioFile, m_dir))
    , m_timeoutMs(timeoutMs)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setWorkingDirectory(m_dir.path());
    endWithThisTest(m_process);
    // sipp's own deadline stretches with the test's waits: a slowed build reaches its scenario
    // later.
    const auto deadline = waitBudget(std::chrono::milliseconds(timeoutMs));
    // -m 1 ends sipp after one call, and -timeout_error makes running out of time a failure. The
    // division drops part seconds: a budget of 1500 ms is passed as "1s".
    m_process.start("sipp",
                    QStringList{"127.0.0.1:" + QString::number(proxyPort), "-sf", scenarioFile,
                                "-i", "127.0.0.1", "-m", "1", "-nostdin", "-timeout",
                                QString::number(deadline.count() / 1000) + "s", "-timeout_error",
                                "-trace_msg", "-message_file", m_logFile} +
                        extra);
    if (!m_process.waitForStarted(5000)) {
        m_startError = "sipp did not start: " + m_process.errorString();
        return;
    }
    // A started process has not yet taken its port, and what the proxy sends there before is
    // lost: a forked INVITE whose other branch answers first is cancelled, never resent.
    if (const std::optional<int> port = ownPort(extra))
        waitUntil([&] { return udpPortTaken(*port) || !running(); });
}

SippProcess::~SippProcess()
{
    if (running()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

SippResult SippProcess::finish()
{
    SippResult result;
    if (!m_startError.isEmpty()) {
        result.output = m_startError;
        return result;
    }
    // Allows five seconds more than the scenario's own limit, so that sipp normally times out
    // first and its exit code and output tell why. After a kill, `finished` being false is what
    // counts, not the exit code.
    result.finished =
        waitUntil([&] { return !running(); }, std::chrono::milliseconds(m_timeoutMs + 5000));
    if (!result.finished) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    result.exitCode = m_process.exitCode();
    // This drains the output, so a second finish() would return none of it.
    result.output = QString::fromUtf8(m_process.readAll());
    return result;
}

QString SippProcess::messageLog() const
{
    QFile log(m_logFile);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll());
}

SippResult runSipp(const QString &scenarioFile, int proxyPort, const QStringList &extra,
                   int timeoutMs)
{
    // The scratch folder goes with this object, so a log written there cannot be read after the
    // call.
    SippProcess sipp(scenarioFile, proxyPort, extra, timeoutMs);
    return sipp.finish();
}

} // namespace talvenet::testing
