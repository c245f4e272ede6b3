#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace talvenet::testing {

struct SippResult
{
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// The scenario file of that name in this folder.
QString sippScenario(const QString &name);

// One sipp scenario, played against the proxy over UDP in the background while the test drives
// the stack. sipp logs every message it sends and receives; with SIPP_TRACE_DIR set, the log is
// kept there.
class SippProcess
{
public:
    SippProcess(const QString &scenarioFile, int proxyPort, const QStringList &extra = {},
                int timeoutMs = 20000);
    ~SippProcess();

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Pumps the event loop (the stack under test answers on this thread) until sipp has ended.
    SippResult finish();
    // The messages as sipp logged them so far.
    QString messageLog() const;

private:
    QTemporaryDir m_dir;
    QString m_logFile;
    QProcess m_process;
    int m_timeoutMs;
    QString m_startError;
};

// Runs one scenario to its end; see SippProcess.
SippResult runSipp(const QString &scenarioFile, int proxyPort, const QStringList &extra = {},
                   int timeoutMs = 20000);

} // namespace talvenet::testing
