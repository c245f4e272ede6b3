// The chat sync engine's apply rate: 10,000 "message.created" events over 100 conversations
// from the fake PBX into a real cache file, once by catch-up (pages of 200) and once as live
// frames of the event stream. Prints events per second for both and the longest time the event
// loop was held at once (one page, or one burst of frames).

#include "chat/chat_test_app.h"

#include "features/chat/chat_controller.h"
#include "features/chat/chat_message_listener.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/files/transfer_controller.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/fake_pbx/fake_pbx_chat_stream.h"
#include "support/transfers/scripted_transfers.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const int eventCount = qEnvironmentVariableIsSet("HALVESTRA_BENCH_EVENTS")
                           ? qEnvironmentVariableIntValue("HALVESTRA_BENCH_EVENTS")
                           : 10000;
constexpr int conversationCount = 100;

// The CPU time this thread has used, in microseconds.
qint64 threadCpuMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

struct Figure
{
    double perSecond = 0;
    // Events per second of this thread's CPU time, which a busy machine does not stretch.
    double perCpuSecond = 0;
    qint64 longestBlockMs = 0;
    // The same gap counted in this thread's CPU time: on a busy machine the wall-clock gap also
    // holds the time the thread waited for a core.
    qint64 longestCpuMs = 0;
};

// The longest gap between two turns of the event loop while it runs.
class LoopWatch
{
public:
    LoopWatch()
    {
        // Not 0: the GLib dispatcher runs zero timers only when nothing else is pending.
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_figure.longestBlockMs = std::max(m_figure.longestBlockMs, m_clock.restart());
            const qint64 cpu = threadCpuMicros();
            m_figure.longestCpuMs = std::max(m_figure.longestCpuMs, (cpu - m_cpu) / 1000);
            m_cpu = cpu;
        });
    }
    void start()
    {
        m_figure = {};
        m_clock.start();
        m_cpu = threadCpuMicros();
        m_timer.start();
    }
    Figure stop()
    {
        m_timer.stop();
        return m_figure;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_cpu = 0;
    Figure m_figure;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    FakePbx pbx;
    FakePbxChat chat(pbx);
    FakePbxChatStream stream(pbx, chat);
    chat.status = QJsonObject{
        {QStringLiteral("chatEnabled"), true},
        {QStringLiteral("actor"), chat.me},
        {QStringLiteral("notice"), QJsonObject{{QStringLiteral("version"), 1}}},
        {QStringLiteral("limits"), QJsonObject{{QStringLiteral("maxMessageBytes"), 4000},
                                               {QStringLiteral("maxFileBytes"), 1000},
                                               {QStringLiteral("remoteMaxFileBytes"), 1000},
                                               {QStringLiteral("maxGroupMembers"), 10},
                                               {QStringLiteral("chunkBytes"), 100}}}};
    // The whole list fits the first page, as the app shows it.
    chat.conversationPageSize = conversationCount;
    QStringList people;
    QStringList conversations;
    for (int i = 0; i < conversationCount; ++i) {
        people.append(chat.addPerson(QStringLiteral("Person %1").arg(i), QString::number(200 + i)));
        conversations.append(chat.addConversation(QStringLiteral("direct"), {people.last()}));
    }
    ChatTestApp app(pbx, {transferControllerProvider.overrideWith(
                             [](Ref &) -> std::unique_ptr<TransferController> {
                                 return std::make_unique<ScriptedTransfers>();
                             })});
    app.container().read(collaborationProvider);
    app.signIn(pbx.apiUrl(), QStringLiteral("bench-token"));
    const auto live = [&] {
        const bool linked =
            app.container().read(chatControllerProvider)->state().link == ChatLink::live;
        return linked && stream.openStreams() == 1;
    };
    // The chat is built once the link and the status are known, as the screens first use it.
    waitUntil(
        [&] {
            return app.container().read(collaborationClientProvider) != nullptr &&
                   app.container().read(collaborationProvider)->state().status;
        },
        30s);
    if (!waitUntil(live, 30s)) {
        std::fprintf(stderr,
                     "chat_sync_bench: the chat did not go live (%d streams, %d requests)\n",
                     stream.openStreams(), stream.requests());
        return 1;
    }
    ChatController *controller = app.container().read(chatControllerProvider);
    const auto addMessages = [&] {
        for (int i = 0; i < eventCount; ++i) {
            const int where = i % conversationCount;
            chat.addMessage(conversations.at(where), people.at(where),
                            QStringLiteral("message %1 with a line of ordinary text").arg(i));
        }
    };
    const auto measure = [&](const std::function<void()> &start) {
        LoopWatch watch;
        QElapsedTimer elapsed;
        watch.start();
        elapsed.start();
        const qint64 cpu = threadCpuMicros();
        start();
        waitUntil([&] { return controller->appliedSeq() == chat.headSeq(); }, 600s);
        const qint64 took = elapsed.elapsed();
        const qint64 cpuTook = threadCpuMicros() - cpu;
        Figure figure = watch.stop();
        figure.perSecond = eventCount * 1000.0 / std::max<qint64>(1, took);
        figure.perCpuSecond = eventCount * 1000000.0 / std::max<qint64>(1, cpuTook);
        return figure;
    };

    // Catch-up: the events pile up while the app is in the background.
    app.lifecycle->set(AppLifecycleState::paused);
    waitUntil([&] { return stream.openStreams() == 0; });
    addMessages();
    const Figure catchUp = measure([&] { app.lifecycle->set(AppLifecycleState::resumed); });
    waitUntil(live, 30s);

    // Live: the same number of frames written to the open stream in bursts of 64 KiB, one burst
    // per turn of the event loop as a network delivers them (the fake PBX shares the thread).
    // Each burst schedules the next: zero timers armed together would all fire in one turn.
    stream.pushEvents = false;
    const qsizetype first = chat.feed().size();
    addMessages();
    QByteArray frames;
    for (qsizetype i = first; i < chat.feed().size(); ++i)
        frames += FakePbxChatStream::frameOf(chat.feed().at(i));
    constexpr qsizetype burstSize = 64 * 1024;
    qsizetype written = 0;
    std::function<void()> writeBurst = [&] {
        stream.write(frames.mid(written, burstSize));
        written += burstSize;
        if (written < frames.size())
            QTimer::singleShot(0, writeBurst);
    };
    const Figure frameRate = measure([&] { QTimer::singleShot(0, writeBurst); });

    std::printf("chat sync, %d message.created events over %d conversations:\n", eventCount,
                conversationCount);
    const auto print = [](const char *name, const Figure &figure) {
        std::printf("  %s %.0f events/s (%.0f per CPU second), event loop held at most %lld ms "
                    "(%lld ms of CPU)\n",
                    name, figure.perSecond, figure.perCpuSecond,
                    static_cast<long long>(figure.longestBlockMs),
                    static_cast<long long>(figure.longestCpuMs));
    };
    print("catch-up (pages of 200):", catchUp);
    print("live frames:            ", frameRate);
    return controller->appliedSeq() == chat.headSeq() ? 0 : 1;
}
