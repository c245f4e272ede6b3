/*
 * Runs a real Kamailio as a child process in a temporary folder, so that SIP tests have a proxy of
 * their own on loopback. Construction picks the ports, copies the configuration and has openssl
 * issue the certificates; start() then launches the program and returns once the WSS port accepts
 * a connection. The ports reach Kamailio as defines on its command line. Its output gathers in one
 * log, which start() also reads to tell a lost port from other failures.
 */
#include "support/kamailio/kamailio_fixture.h"

#include "support/ends_with_test.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace talvenet::testing {

namespace {

// Binding to port 0 makes the system choose a port. The socket closes on return, so the number is
// only likely to be free afterwards; start() copes with losing it.
int freeTcpPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A program that is missing, crashes, returns nonzero or runs past 20 seconds counts as failed.
bool run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

quint16 freeUdpPort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

KamailioFixture::KamailioFixture()
{
    pickPorts();
    const QString source = QStringLiteral(HALVESTRA_SOURCE_DIR "/tests/support/kamailio/");
    for (const char *name : {"kamailio.cfg", "tls.cfg"})
        QFile::copy(source + name, m_dir.filePath(name));
    QDir().mkpath(m_dir.filePath("run"));
    makeCertificates();
}

KamailioFixture::~KamailioFixture()
{
    stop();
}

bool KamailioFixture::available()
{
    // /usr/sbin is searched separately because it is often not on an ordinary user's PATH;
    // launch() looks the program up in the same two steps.
    return (!QStandardPaths::findExecutable("kamailio").isEmpty() ||
            !QStandardPaths::findExecutable("kamailio", {"/usr/sbin"}).isEmpty()) &&
           !QStandardPaths::findExecutable("openssl").isEmpty();
}

bool KamailioFixture::makeCertificates()
{
    const QString dir = m_dir.path();
    QFile ext(m_dir.filePath("server.ext"));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    const QString openssl = QStringLiteral("openssl");
    // Later commands read files that earlier ones wrote (ca.key and ca.crt go into server.crt), so
    // && stops at the first failure. The last pair is a self-signed CA that signs nothing here: a
    // client trusting only it finds no chain to the server certificate.
    const bool ok =
        run(openssl, {"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "ca.key"},
            dir) &&
        run(openssl,
            {"req", "-x509", "-new", "-key", "ca.key", "-days", "3650", "-subj",
             "/CN=Halvestra Test CA", "-out", "ca.crt"},
            dir) &&
        run(openssl, {"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "server.key"},
            dir) &&
        run(openssl,
            {"req", "-new", "-key", "server.key", "-subj", "/CN=localhost", "-out", "server.csr"},
            dir) &&
        run(openssl,
            {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
             "-CAcreateserial", "-days", "3650", "-extfile", "server.ext", "-out", "server.crt"},
            dir) &&
        run(openssl, {"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "other.key"},
            dir) &&
        run(openssl,
            {"req", "-x509", "-new", "-key", "other.key", "-days", "3650", "-subj",
             "/CN=Unrelated Test CA", "-out", "other.crt"},
            dir);
    m_caPem = readFile(m_dir.filePath("ca.crt"));
    m_otherCaPem = readFile(m_dir.filePath("other.crt"));
    return ok && !m_caPem.isEmpty();
}

// Overwrites only server.crt and server.key, and caPem() changes once both are written in full.
// After false the old CA is still reported, though server.crt may already be replaced.
bool KamailioFixture::serveIdentity(const QByteArray &certificatePem, const QByteArray &keyPem,
                                    const QByteArray &caPem)
{
    for (const auto &[name, pem] :
         {std::pair{"server.crt", certificatePem}, std::pair{"server.key", keyPem}}) {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(pem) != pem.size())
            return false;
    }
    m_caPem = caPem;
    return true;
}

void KamailioFixture::pickPorts()
{
    m_sipPort = freeUdpPort();
    m_wssPort = freeTcpPort();
    // Both are TCP ports and each probe frees its port again, so the second pick could return the
    // first. The SIP port comes from UDP, whose numbers are separate.
    do {
        m_tcpPort = freeTcpPort();
    } while (m_tcpPort == m_wssPort);
}

bool KamailioFixture::start()
{
    if (running())
        return true;
    // A port found free can be taken by a test running beside this one before Kamailio binds
    // it. Until the first start nobody has been told the ports, so they may be picked again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (launch()) {
            m_startedOnce = true;
            return true;
        }
        // Only a port conflict before the first successful start is worth another try: after it,
        // tests may hold URLs with the old ports, which must stay valid.
        if (m_startedOnce || !m_log.contains("Address already in use"))
            return false;
        stop();
        pickPorts();
    }
    return false;
}

bool KamailioFixture::launch()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    endWithThisTest(*m_process);
    QObject::connect(m_process.get(), &QProcess::readyRead, m_process.get(),
                     [this] { m_log += m_process->readAll(); });
    const QString program = QStandardPaths::findExecutable("kamailio").isEmpty()
                                ? QStandardPaths::findExecutable("kamailio", {"/usr/sbin"})
                                : QStandardPaths::findExecutable("kamailio");
    m_process->start(program, {"-f", m_dir.filePath("kamailio.cfg"), "-DD", "-E", "-m", "64", "-M",
                               "8", "-Y", m_dir.filePath("run"), "-A",
                               QStringLiteral("SIP_PORT=%1").arg(m_sipPort), "-A",
                               QStringLiteral("WSS_PORT=%1").arg(m_wssPort), "-A",
                               QStringLiteral("TCP_PORT=%1").arg(m_tcpPort)});
    if (!m_process->waitForStarted(5000))
        return false;
    // A process that has died also ends the wait, since it will never accept; the state check
    // behind the wait then turns that into false without spending the full 10 seconds.
    return waitUntil(
               [this] {
                   if (m_process->state() != QProcess::Running)
                       return true;
                   QTcpSocket probe;
                   probe.connectToHost(QHostAddress::LocalHost, quint16(m_wssPort));
                   return probe.waitForConnected(100);
               },
               std::chrono::seconds(10)) &&
           m_process->state() == QProcess::Running;
}

void KamailioFixture::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        // SIGTERM lets the main process take its children down with it. SIGKILL reaches only the
        // main process, so it is the last resort.
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    // Output not yet collected by the readyRead handler is still in the process object and would
    // be lost with reset().
    m_log += m_process->readAll();
    m_process.reset();
}

bool KamailioFixture::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

} // namespace talvenet::testing
