// Received audio through a network that delays every packet by its own amount: the jitter buffer
// has to put the packets back in order and in time, so that the decoded tone has no holes.
#include "call_fixture.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace webrtc_test;
using namespace std::chrono_literals;

namespace {

// A UDP relay between two ICE agents on 127.0.0.1 that holds every datagram, both ways, for a
// random 0 to `maxDelayMs` before passing it on, so packets also overtake each other. The caller
// sends to port(); the relay talks to `target` from a port of its own, which the callee takes for
// the caller's address.
class JitteringRelay : public QObject
{
public:
    JitteringRelay(quint16 target, int maxDelayMs)
        : m_target(target)
        , m_delay(0, maxDelayMs)
    {
        m_front.bind(QHostAddress::LocalHost, 0);
        m_back.bind(QHostAddress::LocalHost, 0);
        connect(&m_front, &QUdpSocket::readyRead, this, [this] {
            while (m_front.hasPendingDatagrams()) {
                QHostAddress from;
                quint16 port = 0;
                QByteArray data(int(m_front.pendingDatagramSize()), Qt::Uninitialized);
                m_front.readDatagram(data.data(), data.size(), &from, &port);
                m_callerPort = port;
                pass(m_back, data, m_target);
            }
        });
        connect(&m_back, &QUdpSocket::readyRead, this, [this] {
            while (m_back.hasPendingDatagrams()) {
                QByteArray data(int(m_back.pendingDatagramSize()), Qt::Uninitialized);
                m_back.readDatagram(data.data(), data.size());
                if (m_callerPort != 0)
                    pass(m_front, data, m_callerPort);
            }
        });
    }

    quint16 port() const { return m_front.localPort(); }
    int passed() const { return m_passed; }

private:
    void pass(QUdpSocket &from, const QByteArray &data, quint16 to)
    {
        QTimer::singleShot(m_delay(m_random), Qt::PreciseTimer, this, [this, &from, data, to] {
            from.writeDatagram(data, QHostAddress::LocalHost, to);
            ++m_passed;
        });
    }

    QUdpSocket m_front;
    QUdpSocket m_back;
    quint16 m_target;
    quint16 m_callerPort = 0;
    std::mt19937 m_random{59};
    std::uniform_int_distribution<int> m_delay;
    int m_passed = 0;
};

const QRegularExpression
    kCandidate(QStringLiteral("^a=candidate:\\S+ (\\d+) (\\S+) \\S+ \\S+ (\\d+) "));

// The description without candidates: the callee learns the caller from its checks.
QString withoutCandidates(const QString &sdp)
{
    QStringList lines = sdp.split(QStringLiteral("\r\n"));
    lines.removeIf(
        [](const QString &line) { return line.startsWith(QStringLiteral("a=candidate:")); });
    return lines.join(QStringLiteral("\r\n"));
}

// The UDP candidate of the RTP component, first seen, and only it; its port, or 0 without one.
quint16 keepUdpCandidate(QString &sdp, quint16 newPort)
{
    quint16 found = 0;
    QStringList out;
    for (const QString &line : sdp.split(QStringLiteral("\r\n"))) {
        const auto match = kCandidate.match(line);
        if (!match.hasMatch()) {
            out.append(line);
            continue;
        }
        if (found || match.captured(1) != QLatin1String("1") ||
            match.captured(2).compare(QLatin1String("UDP"), Qt::CaseInsensitive) != 0)
            continue;
        found = quint16(match.captured(3).toUInt());
        QString rewritten = line;
        rewritten.replace(match.capturedStart(3), match.capturedLength(3),
                          QString::number(newPort));
        out.append(rewritten);
    }
    sdp = out.join(QStringLiteral("\r\n"));
    return found;
}

// Longest stretch, in ms, of the tone below a quarter of its typical level: a hole the jitter
// buffer let through, whether it came out as silence or as nothing.
double longestHoleMs(const std::vector<qint16> &samples, size_t from)
{
    constexpr size_t kChunk = 120; // 2.5 ms
    std::vector<double> levels;
    for (size_t at = from; at + kChunk <= samples.size(); at += kChunk) {
        double sum = 0;
        for (size_t i = at; i < at + kChunk; ++i)
            sum += double(samples[i]) * samples[i];
        levels.push_back(sum / kChunk);
    }
    if (levels.empty())
        return 1e9;
    std::vector<double> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double quiet = sorted[sorted.size() / 2] / 16; // a quarter of the amplitude
    size_t run = 0;
    size_t longest = 0;
    for (double level : levels) {
        run = level < quiet ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return double(longest * kChunk) / 48.0;
}

} // namespace

TEST(WebRtcJitter, ToneDelayedAndReorderedByUpTo40MsIsDecodedWithoutHoles)
{
    CallSide caller(440);
    CallSide callee(880);
    caller.addMicrophone();
    callee.addMicrophone();

    auto offer = runSync(caller.pc->createOffer());
    runSync(caller.pc->setLocalDescription(offer));
    runSync(caller.pc->waitForGathering());
    runSync(callee.pc->setRemoteDescription(
        {SdpType::offer,
         withoutCandidates(finalizeSdpForSip(caller.pc->localDescription()->sdp))}));
    auto answer = runSync(callee.pc->createAnswer());
    runSync(callee.pc->setLocalDescription(answer));
    runSync(callee.pc->waitForGathering());
    QString answerSdp = finalizeSdpForSip(callee.pc->localDescription()->sdp);
    QString probe = answerSdp;
    const quint16 calleePort = keepUdpCandidate(probe, 0);
    ASSERT_NE(calleePort, 0) << answerSdp.toStdString();
    JitteringRelay relay(calleePort, 40);
    keepUdpCandidate(answerSdp, relay.port());
    runSync(caller.pc->setRemoteDescription({SdpType::answer, answerSdp}));

    // Both ways go through the relay; a second of audio lets the start settle, then four are
    // looked at.
    ASSERT_TRUE(waitUntil(
        [&] { return callee.received.size() > 48000 && caller.received.size() > 48000; }, 15s));
    const size_t calleeFrom = callee.received.size();
    const size_t callerFrom = caller.received.size();
    QElapsedTimer window;
    window.start();
    waitUntil([&] { return window.elapsed() >= 4000; }, 6s);
    const double seconds = window.elapsed() / 1000.0;
    EXPECT_GT(relay.passed(), 2 * 4 * 50) << "the media did not go through the relay";

    for (auto [side, from] : {std::pair{&callee, calleeFrom}, std::pair{&caller, callerFrom}}) {
        EXPECT_LE(longestHoleMs(side->received, from), 20.0);
        // Packets the jitter buffer dropped unconcealed leave no samples: the decoded audio keeps
        // up with the clock to within the buffer's own latency and a few packets a busy machine
        // hands over late.
        const double decodedMs = double(side->received.size() - from) / 48.0;
        EXPECT_GE(decodedMs, seconds * 1000 - 120);
    }
    EXPECT_GT(tonePower(caller.received, callerFrom, 880), 1e-4);
    EXPECT_GT(tonePower(callee.received, calleeFrom, 440), 1e-4);
}
