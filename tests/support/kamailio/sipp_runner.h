#pragma once

#include <QString>
#include <QStringList>

namespace talvenet::testing {

struct SippResult
{
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// The scenario file of that name in this folder.
QString sippScenario(const QString &name);

// Runs one sipp scenario against the proxy over UDP, pumping the event loop while it runs (the
// stack under test answers on this thread). With SIPP_TRACE_DIR set, sipp writes its message
// trace there.
SippResult runSipp(const QString &scenarioFile, int proxyPort, const QStringList &extra = {},
                   int timeoutMs = 20000);

} // namespace talvenet::testing
