/*
 * Runs a PulseAudio daemon inside a temporary folder, plays tones into its sinks, records their
 * monitors and measures how strong a frequency is in the recording. start() must succeed before
 * the rest is of use, since it writes the client configuration and opens the socket that addTo()
 * points to. Each client process gets its environment from addTo(). Recorded samples then go to
 * tonePowerAt().
 */
#include "support/pulse_audio/pulse_server.h"

#include "support/wait_until.h"

#include <QFile>
#include <QStandardPaths>

#include <cmath>

PulseServer::~PulseServer()
{
    stop();
}

// Checks for the programs launched here: pulseaudio for start(), pactl for setup and queries,
// parec for SinkRecorder and gst-launch-1.0 for playTone().
bool PulseServer::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty();
}

bool PulseServer::start()
{
    QFile config(m_dir.filePath(QStringLiteral("client.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    // Without this, a client that cannot reach the server could start a daemon of its own.
    config.write("autospawn = no\n");
    config.close();
    auto env = QProcessEnvironment::systemEnvironment();
    // Runtime files, saved state and the home folder all go to the temporary folder, which keeps
    // this daemon apart from one the user already runs.
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.path());
    env.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.path());
    env.insert(QStringLiteral("HOME"), m_dir.path());
    // Off the session bus: the environment's own daemon may hold the sound server's bus name,
    // and a second one refuses to start beside it.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    // -n skips the default startup script, so just the modules listed here are loaded, in this
    // order: the remap source has to come after micfeed, its master. An idle time of -1 keeps the
    // daemon up while no client is connected, and auth-anonymous=1 admits clients without a shared
    // cookie.
    m_daemon.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                    QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
                    QStringLiteral("-L"),
                    QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1")
                        .arg(m_dir.filePath(QStringLiteral("pulse.sock"))),
                    QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=ring_sink"),
                    QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=call_sink"),
                    QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=micfeed"),
                    QStringLiteral("-L"),
                    QStringLiteral("module-remap-source master=micfeed.monitor source_name=mic"),
                    QStringLiteral("-L"), QStringLiteral("module-always-sink")});
    if (!m_daemon.waitForStarted())
        return false;
    // A started process may not listen yet, so pactl is asked until a server answers. Setting the
    // defaults before that would have no effect.
    if (!waitUntil([&] { return pactl({QStringLiteral("info")}).contains("Server Name"); }))
        return false;
    pactl({QStringLiteral("set-default-sink"), QStringLiteral("ring_sink")});
    pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")});
    return true;
}

// Does nothing when the daemon is not running, so the destructor may follow an explicit stop().
// Waiting after the kill makes sure that the daemon is gone before m_dir removes its folder.
void PulseServer::stop()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.kill();
    m_daemon.waitForFinished();
}

void PulseServer::addTo(QProcessEnvironment &env) const
{
    env.insert(QStringLiteral("PULSE_SERVER"),
               QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("pulse.sock")));
    env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), m_dir.filePath(QStringLiteral("client.conf")));
}

void PulseServer::exportToProcess() const
{
    // Starts out empty rather than from the system environment, so the loop copies just the two
    // variables that addTo() sets.
    QProcessEnvironment env;
    addTo(env);
    for (const QString &key : env.keys())
        qputenv(key.toLatin1().constData(), env.value(key).toLocal8Bit());
}

// A failed start or a missing server shows as empty output, which lets start() call this
// repeatedly as its readiness check.
QString PulseServer::pactl(const QStringList &arguments) const
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    addTo(env);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("pactl"), arguments);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Returns without waiting for the tone to begin. The caller owns the process, and destroying it
// kills the player and ends the tone.
std::unique_ptr<QProcess> PulseServer::playTone(const QString &sink, double hz) const
{
    auto p = std::make_unique<QProcess>();
    auto env = QProcessEnvironment::systemEnvironment();
    addTo(env);
    p->setProcessEnvironment(env);
    p->start(QStringLiteral("gst-launch-1.0"),
             {QStringLiteral("-q"), QStringLiteral("audiotestsrc"),
              QStringLiteral("freq=%1").arg(hz), QStringLiteral("volume=0.3"),
              QStringLiteral("is-live=true"), QStringLiteral("!"), QStringLiteral("pulsesink"),
              QStringLiteral("device=%1").arg(sink)});
    return p;
}

SinkRecorder::SinkRecorder(const PulseServer &server, const QString &sink)
{
    auto env = QProcessEnvironment::systemEnvironment();
    server.addTo(env);
    m_process.setProcessEnvironment(env);
    // A sink's monitor source carries what is played into that sink. The short latency makes parec
    // deliver small pieces soon instead of large ones late.
    m_process.start(QStringLiteral("parec"),
                    {QStringLiteral("-d"), sink + QStringLiteral(".monitor"),
                     QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                     QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--channels=1"),
                     QStringLiteral("--latency-msec=20")});
    m_process.waitForStarted();
}

SinkRecorder::~SinkRecorder()
{
    m_process.kill();
    m_process.waitForFinished();
}

// Drains the pipe and appends to the same vector, so a later call can invalidate iterators into
// it. Bytes are paired low byte first: 0x34 0x12 becomes 0x1234. Five pending bytes give two
// samples and leave one byte for the next call.
const std::vector<qint16> &SinkRecorder::samples()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype i = 0;
    for (; i + 1 < m_pending.size(); i += 2)
        m_samples.push_back(
            qint16(quint8(m_pending[i]) | (quint16(quint8(m_pending[i + 1])) << 8)));
    m_pending.remove(0, i);
    return m_samples;
}

// Returns a quarter of the squared amplitude for a sine at `hz` when the range spans many cycles:
// an amplitude of 0.5 gives about 0.0625, whatever the length.
double tonePowerAt(const std::vector<qint16> &samples, std::size_t from, std::size_t to, double hz,
                   int rate)
{
    // The phase step per sample: 1000 Hz at a rate of 16000 gives 2π/16, about 0.393 radians.
    const double w = 2.0 * M_PI * hz / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    // Clamping lets a caller pass an end beyond the recording. An empty range returns 0 before the
    // division by n could fail.
    to = std::min(to, samples.size());
    if (from >= to)
        return 0;
    for (std::size_t i = from; i < to; ++i) {
        const double s0 = samples[i] / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double n = double(to - from);
    // The squared magnitude grows with the square of the sample count, so dividing by n² makes
    // ranges of different lengths comparable.
    return (s1 * s1 + s2 * s2 - coeff * s1 * s2) / (n * n);
}
