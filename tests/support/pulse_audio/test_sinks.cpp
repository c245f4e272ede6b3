/*
 * Loads null sinks into the sound server that the environment points to, feeds them tones, records
 * sources and turns the samples into a level in dB. A TestSink's name goes to ToneFeeder and its
 * monitor to SourceRecording. Each object owns a module or child process and releases it in its
 * destructor, so the sink should outlive whatever plays into it or records from it.
 */
#include "support/pulse_audio/test_sinks.h"

#include "support/pulse_audio/pulse_server.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Together with the process id this keeps sink names distinct, both within one binary and between
// binaries running side by side: the first two sinks of a role end in _0 and _1.
std::atomic<int> sinkCounter{0};

} // namespace

QString pactl(const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    // A timeout, a crash and a nonzero exit code all count as failure, and then any partial output
    // is dropped.
    const bool done = process.waitForFinished(10000) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok)
        *ok = done;
    return done ? QString::fromUtf8(process.readAllStandardOutput()).trimmed() : QString();
}

TestSink::TestSink(const QString &role)
    : m_name(QStringLiteral("%1_%2_%3")
                 .arg(role)
                 .arg(QCoreApplication::applicationPid())
                 .arg(sinkCounter.fetch_add(1)))
{
    bool ok = false;
    // On success pactl prints the index of the new module, which the destructor needs to unload
    // it. On failure m_module stays empty, so loaded() is false and nothing is unloaded.
    const QString module =
        pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
               QStringLiteral("sink_name=") + m_name, QStringLiteral("rate=48000")},
              &ok);
    if (ok)
        m_module = module;
}

TestSink::~TestSink()
{
    if (loaded())
        pactl({QStringLiteral("unload-module"), m_module});
}

ToneFeeder::ToneFeeder(const QString &sink, double hz, double volume)
{
    m_process.start(QStringLiteral("gst-launch-1.0"),
                    {QStringLiteral("-q"), QStringLiteral("audiotestsrc"),
                     QStringLiteral("is-live=true"), QStringLiteral("freq=%1").arg(hz),
                     QStringLiteral("volume=%1").arg(volume), QStringLiteral("!"),
                     QStringLiteral("pulsesink"), QStringLiteral("device=") + sink});
    m_started = m_process.waitForStarted(5000);
}

ToneFeeder::~ToneFeeder()
{
    stop();
}

// May be called more than once; after an explicit stop the destructor's call returns at once.
void ToneFeeder::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

SourceRecording::SourceRecording(const QString &source)
{
    m_process.start(QStringLiteral("parec"),
                    {QStringLiteral("-d"), source, QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(rate),
                     QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    m_started = m_process.waitForStarted(5000);
}

SourceRecording::~SourceRecording()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

const std::vector<qint16> &SourceRecording::samples()
{
    m_pending += m_process.readAllStandardOutput();
    // Rounds down to whole samples: 7 bytes give 6, and the last byte waits in m_pending for its
    // other half.
    const qsizetype whole = m_pending.size() / 2 * 2;
    const std::vector<qint16> more = samplesOf(m_pending.left(whole));
    m_samples.insert(m_samples.end(), more.begin(), more.end());
    m_pending.remove(0, whole);
    return m_samples;
}

std::vector<qint16> samplesOf(const QByteArray &bytes)
{
    std::vector<qint16> samples;
    samples.reserve(bytes.size() / 2);
    // The quint8 casts prevent sign extension: the bytes 0x80 0x00 must give 128, while a signed
    // low byte would turn them into -128. A trailing odd byte is ignored.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        samples.push_back(qint16(quint8(bytes[i]) | (quint16(quint8(bytes[i + 1])) << 8)));
    return samples;
}

double toneDb(const std::vector<qint16> &samples, std::size_t from, std::size_t to, double hz,
              int rate)
{
    // The bin's power is a quarter of the sine's squared amplitude; a full-scale sine is 0 dB.
    const double power = tonePowerAt(samples, from, to, hz, rate);
    // Half of full scale has a power of 0.0625, so 4 × 0.0625 = 0.25 gives about -6 dB. The floor
    // keeps silence and empty ranges at -200 dB instead of taking the logarithm of zero.
    return 10.0 * std::log10(std::max(4.0 * power, 1e-20));
}
