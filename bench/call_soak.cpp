// A soak of calls, run by hand (bench/call_soak.sh): the app's phone engine and a peer of our
// stack, both in this process, place and end N calls in a row through Kamailio. Each call is
// answered, carries audio both ways for a second, is held and resumed, sends a digit and is hung
// up; the caller and the side that hangs up alternate (engine/peer in all four pairings). After
// calls 50, 250 and 500 (and the last one) it prints the process's resident memory, open file
// descriptors, threads and live GStreamer elements (from GStreamer's leaks tracer), and at the
// end how each grew after call 50. Exit status 1 when a call step failed.
//   call_soak [calls, default 500]
#include "support/gst_elements/live_gst_elements.h"
#include "support/phone/phone_engine_event_log.h"
#include "support/phone_network/phone_network.h"
#include "support/process_figures.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include "features/phone/talvenet_phone_engine.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"
#include "talvenet/grammar/grammar.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace std::chrono_literals;
using namespace halvestra;
using talvenet::testing::FacadePhone;

namespace {

constexpr auto kStepWait = 20s;
constexpr std::size_t kSecondOfAudio = 48000;

struct Sample
{
    processwatch::ProcessFigures process;
    int elements = -1; // -1: the leaks tracer is not running
};

Sample sample(LiveGstElements &elements)
{
    return Sample{processwatch::processFigures(), elements.count()};
}

void settle(std::chrono::milliseconds time)
{
    waitUntil([] { return false; }, time);
}

long heardCount(const FacadePhone &peer, const std::string &what)
{
    return std::count(peer.heard.begin(), peer.heard.end(), what);
}

class Soak
{
public:
    Soak(TalvenetPhoneEngine &engine, FacadePhone &peer)
        : m_engine(engine)
        , m_peer(peer)
        , m_log(engine)
    {}

    // One call; the failed step's name, or nothing.
    const char *call(int n)
    {
        const bool enginePlaces = n % 2 == 1;
        const bool engineHangsUp = (n / 2) % 2 == 0;
        m_log.events.clear();
        m_peer.heard.clear();
        m_peer.callStates.clear();
        m_peer.telephoneEvents.clear();
        m_peer.received.clear();

        if (enginePlaces) {
            if (!runSync(m_engine.dial(QStringLiteral("alice"), {})))
                return "dial";
        } else if (!runSync(m_peer.helper->call("101", true))) {
            return "peer dial";
        }
        if (!waitUntil([&] { return started().has_value(); }, kStepWait))
            return "start";
        const QString id = started()->callId;
        CallAudioTap tap;
        if (const auto session = sessionOf(id))
            tap.follow(*session);
        if (!enginePlaces)
            m_engine.answer(id);
        if (!waitUntil([&] { return has<EngineCallConfirmed>(); }, kStepWait))
            return "answer";
        if (!waitUntil(
                [&] {
                    return tap.size() > kSecondOfAudio && m_peer.received.size() > kSecondOfAudio;
                },
                kStepWait))
            return "two-way audio";

        bool held = false;
        if (!m_engine.hold(id, [&] { held = true; }) ||
            !waitUntil([&] { return held && heardCount(m_peer, "call:HOLD") > 0; }, kStepWait))
            return "hold";
        if (!m_engine.unhold(id) ||
            !waitUntil([&] { return heardCount(m_peer, "call:UNHOLD") > 0; }, kStepWait))
            return "resume";
        m_engine.sendDtmf(id, QStringLiteral("5"));
        if (!waitUntil([&] { return !m_peer.telephoneEvents.empty(); }, kStepWait))
            return "digit";

        if (engineHangsUp)
            m_engine.terminate(id);
        else if (m_peer.call)
            m_peer.call->hangup();
        if (!waitUntil(
                [&] { return has<EngineCallEnded>() && heardCount(m_peer, "call:ENDED") > 0; },
                kStepWait))
            return "hang-up";
        return nullptr;
    }

private:
    template<typename Event>
    bool has() const
    {
        return std::any_of(m_log.events.begin(), m_log.events.end(), [](const PhoneEngineEvent &e) {
            return std::holds_alternative<Event>(e);
        });
    }
    std::optional<EngineCallStarted> started() const
    {
        for (const PhoneEngineEvent &event : m_log.events)
            if (const auto *s = std::get_if<EngineCallStarted>(&event))
                return *s;
        return std::nullopt;
    }
    std::shared_ptr<talvenet::RTCSession> sessionOf(const QString &callId) const
    {
        if (!m_engine.sipHelper())
            return nullptr;
        const auto *call = m_engine.sipHelper()->calls().find(callId.toStdString());
        return call ? (*call)->session() : nullptr;
    }

    TalvenetPhoneEngine &m_engine;
    FacadePhone &m_peer;
    PhoneEngineEventLog m_log;
};

void print(int after, const Sample &s)
{
    std::printf("after call %d: rss=%.1f MB fds=%d threads=%d gst-elements=%d\n", after,
                s.process.rssMb, s.process.fds, s.process.threads, s.elements);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Counted from before the first element of the engine or the peer.
    LiveGstElements elements;
    const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    talvenet::Grammar::setOutputSink([](std::string_view) {});
    PhoneNetwork network;
    if (!PhoneNetwork::available() || !network.start()) {
        std::printf("kamailio is not available\n");
        return 1;
    }
    auto storage = std::make_shared<InMemorySecureKeyValueStorage>();
    TalvenetPhoneEngine engine(storage, PhoneNetwork::engineMedia(440));
    runSync(engine.start(network.credentials(QStringLiteral("101")), QStringLiteral("Soak"),
                         network.socketTls()));
    const std::unique_ptr<FacadePhone> peer = network.peer("alice", 880);
    if (!waitUntil([&] { return engine.isRegistered(); }, kStepWait) ||
        !network.registered(*peer)) {
        std::printf("registration failed\n");
        return 1;
    }

    Soak soak(engine, *peer);
    std::map<int, Sample> samples;
    const auto marks = [calls](int n) { return n == 50 || n == 250 || n == 500 || n == calls; };
    for (int n = 1; n <= calls; ++n) {
        if (const char *failed = soak.call(n)) {
            std::printf("call %d failed at: %s\n", n, failed);
            return 1;
        }
        // Pipelines and sockets of the ended call close on their own threads.
        settle(marks(n) ? 2000ms : 200ms);
        if (marks(n)) {
            samples[n] = sample(elements);
            print(n, samples[n]);
        }
    }
    if (samples.count(50)) {
        const Sample &base = samples.at(50);
        const Sample &end = samples.rbegin()->second;
        std::printf("growth after call 50 to call %d: rss %+.1f %% fds %+d threads %+d "
                    "gst-elements %+d\n",
                    samples.rbegin()->first,
                    100.0 * (end.process.rssMb - base.process.rssMb) / base.process.rssMb,
                    end.process.fds - base.process.fds, end.process.threads - base.process.threads,
                    end.elements - base.elements);
    }
    return 0;
}
