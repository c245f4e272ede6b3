#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

// Null sinks of one test's own in the environment's PulseAudio, unloaded when it goes: a sink's
// monitor serves as a microphone that the test feeds, or records what an output plays.
class TestSink
{
public:
    explicit TestSink(const QString &role);
    ~TestSink();
    TestSink(const TestSink &) = delete;
    TestSink &operator=(const TestSink &) = delete;

    // False when there is no sound server to load it into.
    bool loaded() const { return !m_module.isEmpty(); }
    const QString &name() const { return m_name; }
    QString monitor() const { return m_name + QStringLiteral(".monitor"); }

private:
    QString m_name;
    QString m_module;
};

// pactl against the environment's server; the output, empty on failure.
QString pactl(const QStringList &arguments, bool *ok = nullptr);

// A sine tone played into a sink until it is destroyed or stopped.
class ToneFeeder
{
public:
    ToneFeeder(const QString &sink, double hz, double volume);
    ~ToneFeeder();
    bool started() const { return m_started; }
    void stop();

private:
    QProcess m_process;
    bool m_started = false;
};

// Records a source as 16-bit mono samples at 16 kHz, as it grows.
class SourceRecording
{
public:
    static constexpr int rate = 16000;
    explicit SourceRecording(const QString &source);
    ~SourceRecording();
    bool started() const { return m_started; }
    // Everything recorded so far.
    const std::vector<qint16> &samples();

private:
    QProcess m_process;
    QByteArray m_pending;
    std::vector<qint16> m_samples;
    bool m_started = false;
};

// 16-bit little-endian samples as numbers.
std::vector<qint16> samplesOf(const QByteArray &bytes);
// The loudness of `hz` in samples [from, to), in dBFS of a full-scale sine (Goertzel).
double toneDb(const std::vector<qint16> &samples, std::size_t from, std::size_t to, double hz,
              int rate);
