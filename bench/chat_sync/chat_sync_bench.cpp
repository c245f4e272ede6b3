// The chat sync engine's apply rate: 10,000 "message.created" events over 100 conversations
// from the fake PBX into a real cache file, once by catch-up (pages of 200) and once as live
// frames of the event stream. Prints events per second for both and the longest time the event
// loop was held at once (one page, or one burst of frames). The fake PBX runs on a thread of its
// own, so only the app's work is timed; beside each figure stands a plain reference of the same
// run that parses the same JSON and stores the same rows.

#include "chat/chat_test_app.h"
#include "plain_reference.h"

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

#include "runtime/json/ordered_json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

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

// The fake PBX with its chat and event stream, living on a thread of its own; on() runs a step
// there and waits for it.
class PbxThread
{
public:
    PbxThread()
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        on([this] {
            pbx = std::make_unique<FakePbx>();
            chat = std::make_unique<FakePbxChat>(*pbx);
            stream = std::make_unique<FakePbxChatStream>(*pbx, *chat);
        });
    }
    ~PbxThread()
    {
        on([this] {
            stream.reset();
            chat.reset();
            pbx.reset();
        });
        m_thread.quit();
        m_thread.wait();
    }
    void on(const std::function<void()> &step)
    {
        QMetaObject::invokeMethod(&m_context, step, Qt::BlockingQueuedConnection);
    }
    // Runs the step there without waiting.
    void post(std::function<void()> step)
    {
        QMetaObject::invokeMethod(&m_context, std::move(step), Qt::QueuedConnection);
    }
    template<typename Read>
    auto read(Read value)
    {
        decltype(value()) result{};
        on([&] { result = value(); });
        return result;
    }

    std::unique_ptr<FakePbx> pbx;
    std::unique_ptr<FakePbxChat> chat;
    std::unique_ptr<FakePbxChatStream> stream;

private:
    QThread m_thread;
    QObject m_context;
};

// Wall-clock events per second of a run of the reference.
double referenceRate(const std::function<void()> &run)
{
    QElapsedTimer elapsed;
    elapsed.start();
    run();
    return eventCount * 1e9 / double(std::max<qint64>(1, elapsed.nsecsElapsed()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    PbxThread server;
    FakePbxChat &chat = *server.chat;
    FakePbxChatStream &stream = *server.stream;
    QStringList people;
    QStringList conversations;
    server.on([&] {
        chat.status = chat.chatOnStatus();
        // The whole list fits the first page, as the app shows it.
        chat.conversationPageSize = conversationCount;
        for (int i = 0; i < conversationCount; ++i) {
            people.append(
                chat.addPerson(QStringLiteral("Person %1").arg(i), QString::number(200 + i)));
            conversations.append(chat.addConversation(QStringLiteral("direct"), {people.last()}));
        }
        server.pbx->sessions.insert(QStringLiteral("bench-token"), QStringLiteral("dev-1"));
    });
    QList<QJsonObject> listed;
    server.on([&] {
        for (const QString &id : std::as_const(conversations))
            listed.append(chat.conversationJson(id));
    });
    ChatTestApp app(*server.pbx, {transferControllerProvider.overrideWith(
                                     [](Ref &) -> std::unique_ptr<TransferController> {
                                         return std::make_unique<ScriptedTransfers>();
                                     })});
    app.container().read(collaborationProvider);
    // The PBX knows the session already: nothing there reads it before the app asks.
    app.signIn(server.read([&] { return server.pbx->apiUrl(); }), QStringLiteral("bench-token"));
    const auto live = [&] {
        const bool linked =
            app.container().read(chatControllerProvider)->state().link == ChatLink::live;
        return linked && server.read([&] { return stream.openStreams(); }) == 1;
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
                     server.read([&] { return stream.openStreams(); }),
                     server.read([&] { return stream.requests(); }));
        return 1;
    }
    ChatController *controller = app.container().read(chatControllerProvider);
    const auto addMessages = [&] {
        server.on([&] {
            for (int i = 0; i < eventCount; ++i) {
                const int where = i % conversationCount;
                chat.addMessage(conversations.at(where), people.at(where),
                                QStringLiteral("message %1 with a line of ordinary text").arg(i));
            }
        });
    };
    qint64 head = 0;
    const auto measure = [&](const std::function<void()> &start) {
        head = server.read([&] { return chat.headSeq(); });
        LoopWatch watch;
        QElapsedTimer elapsed;
        watch.start();
        elapsed.start();
        const qint64 cpu = threadCpuMicros();
        start();
        waitUntil([&] { return controller->appliedSeq() == head; }, 600s);
        const qint64 took = elapsed.elapsed();
        const qint64 cpuTook = threadCpuMicros() - cpu;
        Figure figure = watch.stop();
        figure.perSecond = eventCount * 1000.0 / std::max<qint64>(1, took);
        figure.perCpuSecond = eventCount * 1000000.0 / std::max<qint64>(1, cpuTook);
        return figure;
    };

    // Catch-up: the events pile up while the app is in the background.
    app.lifecycle->set(AppLifecycleState::paused);
    waitUntil([&] { return server.read([&] { return stream.openStreams(); }) == 0; });
    const qsizetype caughtUpFrom = server.read([&] { return chat.feed().size(); });
    addMessages();
    const Figure catchUp = measure([&] { app.lifecycle->set(AppLifecycleState::resumed); });
    waitUntil(live, 30s);

    // Live: the same number of frames written to the open stream in bursts of 64 KiB, one burst
    // per turn of the PBX thread's event loop.
    server.on([&] { stream.pushEvents = false; });
    const qsizetype first = server.read([&] { return chat.feed().size(); });
    addMessages();
    QByteArray frames;
    QList<QByteArray> pages;
    server.on([&] {
        for (qsizetype i = first; i < chat.feed().size(); ++i)
            frames += FakePbxChatStream::frameOf(chat.feed().at(i));
        // The catch-up's pages as the sync feed answered them.
        for (qsizetype i = caughtUpFrom; i < first; i += 200) {
            const QList<QJsonObject> items =
                chat.feed().mid(i, std::min<qsizetype>(200, first - i));
            QJsonArray array;
            for (const QJsonObject &item : items)
                array.append(item);
            pages.append(compactJson(
                QJsonObject{{QStringLiteral("items"), array},
                            {QStringLiteral("lastSeq"), items.last().value(QStringLiteral("seq"))},
                            {QStringLiteral("resetRequired"), false}}));
        }
    });
    constexpr qsizetype burstSize = 64 * 1024;
    std::function<void(qsizetype)> writeBurst = [&](qsizetype written) {
        stream.write(frames.mid(written, burstSize));
        if (written + burstSize < frames.size())
            QTimer::singleShot(0, [&, written] { writeBurst(written + burstSize); });
    };
    const Figure frameRate = measure([&] { server.post([&] { writeBurst(0); }); });

    // The plain reference over the same JSON, after the app's runs, into a file beside.
    QTemporaryDir referenceDir;
    const auto referencePath = referenceDir.filePath(QStringLiteral("reference.sqlite"));
    const double referenceCatchUp = referenceRate([&] {
        PlainReference reference(referencePath, listed);
        for (const QByteArray &page : std::as_const(pages))
            reference.applyPage(page);
    });
    const double referenceLive = referenceRate([&] {
        PlainReference reference(referencePath, listed);
        QByteArray pending;
        for (qsizetype at = 0; at < frames.size(); at += burstSize) {
            pending += frames.mid(at, burstSize);
            const qsizetype whole = pending.lastIndexOf("\n\n") + 2;
            reference.applyFrames(pending.left(whole));
            pending.remove(0, whole);
        }
    });

    std::printf("chat sync, %d message.created events over %d conversations:\n", eventCount,
                conversationCount);
    const auto print = [](const char *name, const Figure &figure, double reference) {
        std::printf("  %s %.0f events/s (%.0f per CPU second), event loop held at most %lld ms "
                    "(%lld ms of CPU); plain reference %.0f events/s, %.2fx\n",
                    name, figure.perSecond, figure.perCpuSecond,
                    static_cast<long long>(figure.longestBlockMs),
                    static_cast<long long>(figure.longestCpuMs), reference,
                    figure.perSecond / reference);
    };
    print("catch-up (pages of 200):", catchUp, referenceCatchUp);
    print("live frames:            ", frameRate, referenceLive);
    return controller->appliedSeq() == head ? 0 : 1;
}
