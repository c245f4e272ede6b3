#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// A PulseAudio daemon of the test's own with null sinks: "ring_sink" (the default output),
// "call_sink", and "micfeed" whose monitor is the default input "mic". Clients reach it through
// the environment it hands out and never start a daemon of their own.
class PulseServer
{
public:
    ~PulseServer();
    static bool available();
    bool start();
    void stop();
    // Adds what a client needs to reach this server.
    void addTo(QProcessEnvironment &env) const;
    // Points this process's own clients at the server.
    void exportToProcess() const;
    QString pactl(const QStringList &arguments) const;
    // Plays a sine tone into a sink until the returned process ends.
    std::unique_ptr<QProcess> playTone(const QString &sink, double hz) const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
};

// Records a sink's monitor as 16-bit mono samples at 16 kHz.
class SinkRecorder
{
public:
    static constexpr int rate = 16000;
    SinkRecorder(const PulseServer &server, const QString &sink);
    ~SinkRecorder();
    // Everything recorded so far.
    const std::vector<qint16> &samples();
    double seconds() { return double(samples().size()) / rate; }

private:
    QProcess m_process;
    QByteArray m_pending; // an odd byte waiting for its pair
    std::vector<qint16> m_samples;
};

// Power of `hz` in samples [from, to) at the recorder's rate, per sample (Goertzel).
double tonePowerAt(const std::vector<qint16> &samples, std::size_t from, std::size_t to, double hz,
                   int rate = SinkRecorder::rate);
