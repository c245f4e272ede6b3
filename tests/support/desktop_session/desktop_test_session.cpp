/*
 * Builds a private desktop out of child processes: a D-Bus daemon first, then on request a keyring
 * on that bus, and an X server with a window manager. Each start waits until the service really
 * answers, not just until its process runs, and records an error text when it doesn't. The bus
 * address and display name read from the children's output feed environment(), which later
 * children and the programs under test run with. All files live in one scratch folder, and stop()
 * takes the parts down in reverse.
 */
#include "support/desktop_session/desktop_test_session.h"

#include "support/ends_with_test.h"
#include "support/wait_until.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// No service directories of the system: a notification server or anything else that is
// installed is never started by activation on this bus.
QString busConfig(const QString &scratch)
{
    // The socket is made inside the scratch folder, so sessions running side by side can't meet.
    // The services folder is the only place searched for activatable services, and it stays empty
    // here.
    return QStringLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:dir=%1</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <servicedir>%1/services</servicedir>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n")
        .arg(scratch);
}

bool has(const char *program)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// Asks politely, then kills: up to 3 seconds for each, so about 6 at worst. A null pointer is
// fine, which lets stop() run after a partial start.
void end(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    process.reset();
}

} // namespace

DesktopTestSession::DesktopTestSession()
    : m_scratch(QDir::tempPath() + QStringLiteral("/halvestra-session-XXXXXX"))
{}

DesktopTestSession::~DesktopTestSession()
{
    stop();
}

bool DesktopTestSession::fail(const QString &error)
{
    // Always false, so a step can store its error and leave in one return statement.
    m_error = error;
    return false;
}

bool DesktopTestSession::start(bool withKeyring)
{
    if (!has("dbus-daemon"))
        return fail(QStringLiteral("dbus-daemon is not installed"));
    const QString root = m_scratch.path();
    QDir(root).mkpath(QStringLiteral("services"));
    QFile config(root + QStringLiteral("/bus.conf"));
    if (!config.open(QIODevice::WriteOnly) || config.write(busConfig(root).toUtf8()) < 0)
        return fail(QStringLiteral("cannot write the bus configuration"));
    // Flushes the text to disk before the daemon reads it.
    config.close();
    m_bus = std::make_unique<QProcess>();
    endWithThisTest(*m_bus);
    // Without forking, the daemon stays the direct child that end() can stop; its address comes as
    // a line on standard output.
    m_bus->start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    if (!m_bus->waitForStarted(5000))
        return fail(QStringLiteral("dbus-daemon did not start"));
    if (!waitUntil([&] { return m_bus->canReadLine(); }, std::chrono::seconds(10)))
        return fail(QStringLiteral("dbus-daemon printed no address"));
    m_busAddress = QString::fromUtf8(m_bus->readLine()).trimmed();
    // Opening the connection here proves that the address works, and later bus() calls reuse it.
    if (!bus().isConnected())
        return fail(QStringLiteral("cannot connect to the private bus"));
    return !withKeyring || startKeyring();
}

bool DesktopTestSession::startKeyring()
{
    if (!has("gnome-keyring-daemon"))
        return fail(QStringLiteral("gnome-keyring-daemon is not installed"));
    // Folders of its own keep the daemon away from the keyrings of the user running the tests.
    const QString root = m_scratch.path() + QStringLiteral("/keyring");
    for (const char *sub : {"home", "data", "config", "run"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // Runtime folders are expected to be open to their owner only, mode 0700.
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    m_keyring = std::make_unique<QProcess>();
    endWithThisTest(*m_keyring);
    m_keyring->setProcessEnvironment(env);
    // Brings error output into readAll(), so the failure message below can quote it.
    m_keyring->setProcessChannelMode(QProcess::MergedChannels);
    m_keyring->start(QStringLiteral("gnome-keyring-daemon"),
                     {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"),
                      QStringLiteral("--unlock")});
    if (!m_keyring->waitForStarted(5000))
        return fail(QStringLiteral("gnome-keyring-daemon did not start"));
    // The password of the new login keyring, which --unlock reads from its input.
    m_keyring->write("halvestra-tests");
    // End of input marks the end of the password, as no newline is sent.
    m_keyring->closeWriteChannel();
    const QDBusConnection connection = bus();
    if (!waitUntil(
            [&] {
                // The process runs before its service has a name on the bus, so the name is what
                // counts as ready.
                return connection.interface()->isServiceRegistered(
                    QStringLiteral("org.freedesktop.secrets"));
            },
            std::chrono::seconds(15)))
        return fail(QStringLiteral("the keyring did not appear on the bus: ") +
                    QString::fromUtf8(m_keyring->readAll()));
    return true;
}

bool DesktopTestSession::startDisplay()
{
    if (!has("Xvfb") || !has("openbox") || !has("xprop"))
        return fail(QStringLiteral("Xvfb, openbox and xprop are needed"));
    m_x = std::make_unique<QProcess>();
    endWithThisTest(*m_x);
    // Xvfb picks a free display and names it on its output.
    m_x->start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1280x1024x24")});
    if (!m_x->waitForStarted(5000) ||
        !waitUntil([&] { return m_x->canReadLine(); }, std::chrono::seconds(15)))
        return fail(QStringLiteral("Xvfb did not start"));
    // An output line of "99" becomes ":99". It must be set before openbox starts, since
    // environment() adds DISPLAY only when this is known.
    m_display = u':' + QString::fromUtf8(m_x->readLine()).trimmed();
    m_windowManager = std::make_unique<QProcess>();
    endWithThisTest(*m_windowManager);
    m_windowManager->setProcessEnvironment(environment());
    m_windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_windowManager->waitForStarted(5000))
        return fail(QStringLiteral("openbox did not start"));
    // A managing window manager announces itself on the root window.
    const bool managed = waitUntil(
        [&] {
            // Each poll runs a new xprop, because the property may not be there yet on the first
            // tries.
            QProcess xprop;
            xprop.setProcessEnvironment(environment());
            xprop.start(QStringLiteral("xprop"),
                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            xprop.waitForFinished(5000);
            return xprop.readAllStandardOutput().contains("window id");
        },
        std::chrono::seconds(15));
    return managed || fail(QStringLiteral("openbox did not take the display"));
}

// Clients end before the servers they are connected to: openbox before Xvfb, the keyring before
// the bus. Clearing the address and display makes a second call harmless, such as the destructor's
// after an explicit stop.
void DesktopTestSession::stop()
{
    end(m_windowManager);
    end(m_x);
    end(m_keyring);
    // Qt keeps a named connection until told otherwise, so it is dropped while the address is
    // still known.
    if (!m_busAddress.isEmpty())
        QDBusConnection::disconnectFromBus(m_busAddress);
    end(m_bus);
    m_busAddress.clear();
    m_display.clear();
}

QDBusConnection DesktopTestSession::bus() const
{
    // The address serves as the connection name too, so repeated calls return the same connection
    // and two sessions never share one.
    return QDBusConnection::connectToBus(m_busAddress, m_busAddress);
}

QProcessEnvironment DesktopTestSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    // Before startDisplay() has run, the DISPLAY of the surrounding system stays in effect.
    if (!m_display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), m_display);
    return env;
}

void DesktopTestSession::exportToProcess() const
{
    // Only the bus changes for this process; programs meant for the private display must be
    // started with environment().
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
}
