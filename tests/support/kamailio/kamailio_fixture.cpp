#include "support/kamailio/kamailio_fixture.h"

#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace halvestra::testing {

namespace {

quint16 freeTcpPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

quint16 freeUdpPort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

bool tcpPortOpen(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool open = socket.waitForConnected(200);
    socket.abort();
    return open;
}

} // namespace

KamailioFixture::KamailioFixture() = default;

KamailioFixture::~KamailioFixture()
{
    stop();
}

QString KamailioFixture::supportFile(const QString &name)
{
    return QStringLiteral(HALVESTRA_SOURCE_DIR "/tests/support/kamailio/") + name;
}

bool KamailioFixture::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        m_error = program + " failed: " + QString::fromUtf8(process.readAll());
        return false;
    }
    return true;
}

bool KamailioFixture::writeCertificates()
{
    QFile ext(m_dir.filePath("server.ext"));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    return run("openssl", QStringList{"req", "-x509"} + ec +
                              QStringList{"-keyout", "ca.key", "-out", "ca.crt", "-days", "2",
                                          "-subj", "/CN=Halvestra SIP test CA"}) &&
           run("openssl", QStringList{"req"} + ec +
                              QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj",
                                          "/CN=localhost"}) &&
           run("openssl",
               {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                "-CAcreateserial", "-out", "server.crt", "-days", "2", "-extfile", "server.ext"});
}

bool KamailioFixture::start()
{
    if (!m_dir.isValid()) {
        m_error = "no temporary folder";
        return false;
    }
    for (const char *name : {"kamailio.cfg", "tls.cfg"}) {
        if (!QFile::copy(supportFile(name), m_dir.filePath(name))) {
            m_error = QString("cannot copy ") + name;
            return false;
        }
    }
    if (!writeCertificates())
        return false;
    QDir(m_dir.path()).mkdir("run");
    m_sipPort = freeUdpPort();
    m_wssPort = freeTcpPort();
    m_process = std::make_unique<QProcess>();
    m_process->setWorkingDirectory(m_dir.path());
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start("kamailio",
                     {"-f", m_dir.filePath("kamailio.cfg"), "-DD", "-E", "-m", "64", "-M", "8",
                      "-Y", m_dir.filePath("run"), "-A", "SIP_PORT=" + QString::number(m_sipPort),
                      "-A", "WSS_PORT=" + QString::number(m_wssPort)});
    if (!m_process->waitForStarted(5000)) {
        m_error = "kamailio did not start: " + m_process->errorString();
        return false;
    }
    if (!waitUntil(
            [&] { return m_process->state() != QProcess::Running || tcpPortOpen(m_wssPort); },
            std::chrono::seconds(10)) ||
        m_process->state() != QProcess::Running) {
        m_error = "kamailio did not listen: " + output();
        return false;
    }
    return true;
}

void KamailioFixture::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(10000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString KamailioFixture::wssUrl() const
{
    return "wss://127.0.0.1:" + QString::number(m_wssPort);
}

QSslConfiguration KamailioFixture::pinnedTls() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(m_dir.filePath("ca.crt")));
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return tls;
}

QString KamailioFixture::output() const
{
    return m_process ? QString::fromUtf8(m_process->readAll()) : QString();
}

SippResult runSipp(const QString &scenarioFile, quint16 proxyPort, const QStringList &extra,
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

} // namespace halvestra::testing
