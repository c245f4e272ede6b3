#pragma once

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace talvenet::testing {

// A UDP port of loopback that nothing is bound to right now (for the proxy or a sipp peer).
quint16 freeUdpPort();

// A Kamailio registrar and proxy on loopback: UDP for scripted peers, WSS with a test CA for
// the SIP stack, plain TCP, digest users alice, bob and carol@localhost (password: the user and
// "-secret"). Ports are picked free at construction and kept across restarts; a first start that
// finds one taken in the meantime by another process picks them again.
class KamailioFixture
{
public:
    KamailioFixture();
    ~KamailioFixture();

    static bool available(); // the kamailio and openssl programs are installed

    // Serves WSS with this certificate and key (issued by `caPem`, for localhost) instead of the
    // fixture's own, so a client pinned to that CA connects. Before start().
    bool serveIdentity(const QByteArray &certificatePem, const QByteArray &keyPem,
                       const QByteArray &caPem);

    bool start(); // waits until the WSS port accepts connections
    void stop();  // SIGTERM, then waits for every child to be gone
    bool running() const;

    int wssPort() const { return m_wssPort; }
    int sipPort() const { return m_sipPort; }
    int tcpPort() const { return m_tcpPort; } // plain SIP over TCP
    std::string wssUrl() const { return "wss://localhost:" + std::to_string(m_wssPort); }
    // PEM of the CA that signed the server certificate, and of an unrelated CA.
    const QByteArray &caPem() const { return m_caPem; }
    const QByteArray &otherCaPem() const { return m_otherCaPem; }
    QByteArray log() const { return m_log; }

private:
    bool makeCertificates();
    void pickPorts();
    bool launch();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_sipPort = 0;
    int m_wssPort = 0;
    int m_tcpPort = 0;
    bool m_startedOnce = false;
    QByteArray m_caPem;
    QByteArray m_otherCaPem;
    QByteArray m_log;
};

} // namespace talvenet::testing
