#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

// A process a test starts (proxy, SIP peer, bus, display, the app itself) would outlive a test
// that is killed, by ctest's timeout or by hand, and go on holding ports and CPU under the tests
// after it. It is told to stop when the test's process dies.
inline void endWithThisTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}
