#pragma once

#include <QProcess>
#include <QSslConfiguration>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace halvestra::testing {

// A Kamailio registrar and proxy on loopback for one test: UDP for sipp, WSS (test CA, server
// certificate for 127.0.0.1) for the stack. Ports are picked free at start.
class KamailioFixture
{
public:
    KamailioFixture();
    ~KamailioFixture();
    KamailioFixture(const KamailioFixture &) = delete;
    KamailioFixture &operator=(const KamailioFixture &) = delete;

    // Writes the certificates, starts the server and waits for its ports. On failure the
    // reason is in error().
    bool start();
    // SIGTERM, then waits for the process to end.
    void stop();

    quint16 sipPort() const { return m_sipPort; }
    quint16 wssPort() const { return m_wssPort; }
    const QString &error() const { return m_error; }
    QString wssUrl() const;
    // Trusts only the test CA.
    QSslConfiguration pinnedTls() const;
    // Everything the server wrote so far (for failure messages).
    QString output() const;

    static QString supportFile(const QString &name);

private:
    bool run(const QString &program, const QStringList &arguments);
    bool writeCertificates();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_sipPort = 0;
    quint16 m_wssPort = 0;
    QString m_error;
};

// Runs one sipp scenario against the proxy over UDP, pumping the event loop while it runs.
struct SippResult
{
    bool finished = false;
    int exitCode = -1;
    QString output;
};
SippResult runSipp(const QString &scenarioFile, quint16 proxyPort, const QStringList &extra = {},
                   int timeoutMs = 20000);

} // namespace halvestra::testing
