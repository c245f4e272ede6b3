/*
 * Runs a dbus-daemon as a child process with a configuration written into a temporary folder, and
 * keeps the address that the daemon prints. Construction writes the file, starts the daemon and
 * waits for its first line. Each step that fails returns early and leaves the address empty, which
 * is the only sign of failure a caller gets.
 */
#include "support/private_bus/private_session_bus.h"

#include "support/ends_with_test.h"
#include "support/wait_until.h"

#include <QFile>
#include <QStandardPaths>

namespace {

// Only a socket in the test's own folder: no service activation, so nothing but what the test
// registers ever answers on this bus.
QByteArray configFor(const QString &dir)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir=" +
           dir.toUtf8() +
           "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>\n";
}

} // namespace

PrivateSessionBus::PrivateSessionBus()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty() || !m_dir.isValid())
        return;
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(configFor(m_dir.path())) < 0)
        return;
    // Closing flushes the text to disk before the daemon opens the file by its path.
    file.close();
    endWithThisTest(m_daemon);
    // With --nofork the child stays the daemon itself, so state() and kill() act on it. The listen
    // address names only a folder, so the socket's full address is known just from what
    // --print-address=1 writes to standard output.
    m_daemon.start(program, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                             QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    // An early exit ends the wait too; readLine() then finds nothing and the address stays empty.
    if (!waitUntil(
            [&] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; },
            std::chrono::seconds(10)))
        return;
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}
