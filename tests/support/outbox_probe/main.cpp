// The outbox probe: the app's chat, signed in to a PBX by its stored session, sends one message
// through the outbox (or only resumes the outbox a previous run left) and prints each step, so a
// test can kill it at a chosen moment and start it again on the same cache file.
//
//   outbox_probe --api URL --pin HEX --token TOKEN --cache FILE
//                [--send CONVERSATION --text TEXT] [--freeze-at saved|removing|row|ticket]
//                [--until SEQ] [--transfers] [--upload FILE --space ID]
//                [--download NODE --name NAME --size BYTES] [--deadline SECONDS]
//
// Lines: "ready", "outbox saved ID", "sent", "outbox removing ID", "outbox removed ID",
// "outbox empty" (then it exits 0); "failed: ..." (exit 1). With --until it only follows the
// chat's sync and prints "caught up" (then exits 0) once the stored number reaches SEQ.
// With --transfers, --upload or --download it runs the transfer queue instead: "uploads DIR"
// (where its copies go), "target PATH" for a download, "transfer saved ID STATUS [ticket]",
// "transfer removed ID", "transfer done ID" (as the queue marks it done), "resident growth BYTES"
// (the most its resident memory grew over what it was when ready) and "transfers empty" (then it
// exits 0) once nothing is listed or stored. Without an end by the deadline (60 s unless given)
// it fails.

#include "support/outbox_probe/step_printing_store.h"
#include "support/process_figures.h"

#include "features/chat/chat_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/chat/outbox/chat_outbox.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/chat/store/sqlite_collab_store.h"
#include "features/file_spaces/transfer_engine.h"
#include "features/files/file_gateway.h"
#include "features/files/file_names.h"
#include "features/files/file_places.h"
#include "features/files/transfer_controller.h"
#include "platform/session/secure_session_store.h"
#include "platform/session/stored_session.h"
#include "runtime/async/unawaited.h"
#include "runtime/providers/provider_container.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"
#include "runtime/storage/secure_key_value_storage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <chrono>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

struct ProbeOptions
{
    QString api;
    QString pin;
    QString token;
    QString conversationId;
    QString text;
};

bool chatRunning(ProviderContainer &container)
{
    return container.read(collaborationClientProvider) != nullptr &&
           container.read(collaborationProvider)->state().status.has_value();
}

QCoro::Task<void> storeSession(ProviderContainer &container, ProbeOptions options)
{
    const auto sessions = container.read(secureSessionStoreProvider);
    auto writing = sessions->write(StoredSession{options.api, options.token});
    co_await std::move(writing);
    PbxTrust trust;
    trust.tlsPin = options.pin;
    auto trusting = sessions->writeTrust(trust);
    co_await std::move(trusting);
}

QCoro::Task<void> sendOne(ChatController *chat, ProbeOptions options)
{
    OutgoingContent content;
    content.text = options.text;
    auto sending = chat->outbox().send(options.conversationId, QList<OutboxAttachment>(), content);
    co_await std::move(sending);
    printStep(QStringLiteral("sent"));
}

// Each clears `handing` once the queue lists its transfer: a large file's copy takes a while.
QCoro::Task<void> uploadOne(TransferController *transfers, QString path, QString spaceId,
                            std::shared_ptr<bool> handing)
{
    FileSpace space;
    space.id = spaceId;
    space.quotaBytes = qint64(1) << 40;
    const QString name = QFileInfo(path).fileName();
    auto queueing = transfers->upload(
        PickedFile{path, name, QFileInfo(path).size(), mimeTypeForName(name)}, space, false);
    co_await std::move(queueing);
    *handing = false;
}

QCoro::Task<void> downloadOne(ProviderContainer *container, NodeRef node,
                              std::shared_ptr<bool> handing)
{
    auto targeting = container->read(fileGatewayProvider)->downloadTarget(node.id, 0, node.name);
    printStep(QStringLiteral("target ") + co_await std::move(targeting));
    auto queueing = container->read(transferControllerProvider)->download(node, false, 0);
    co_await std::move(queueing);
    *handing = false;
}

// Prints each transfer of the queue as it turns done, once.
void printDoneTransfers(TransferController *queue)
{
    auto printed = std::make_shared<QSet<QString>>();
    QObject::connect(queue, &TransferController::stateChanged, queue, [queue, printed] {
        for (const Transfer &t : queue->state()) {
            if (t.status == FileTransferStatus::done && !printed->contains(t.id)) {
                printed->insert(t.id);
                printStep(QStringLiteral("transfer done ") + t.id);
            }
        }
    });
}

// Exits once the queue lists nothing and the cache holds no transfer row.
QCoro::Task<void> reportIfNoTransfers(std::shared_ptr<CollabStore> store, qint64 residentGrowth)
{
    auto reading = store->transfers();
    const QList<QJsonObject> rows = co_await std::move(reading);
    if (!rows.isEmpty())
        co_return;
    printStep(QStringLiteral("resident growth ") + QString::number(residentGrowth));
    printStep(QStringLiteral("transfers empty"));
    QCoreApplication::exit(0);
}

// Exits once the chat has nothing left to send and the cache holds no outbox row.
QCoro::Task<void> reportIfEmpty(std::shared_ptr<CollabStore> store)
{
    auto reading = store->outbox();
    const QList<OutboxEntry> rows = co_await std::move(reading);
    if (!rows.isEmpty())
        co_return;
    printStep(QStringLiteral("outbox empty"));
    QCoreApplication::exit(0);
}

// Exits once the cache holds the applied number: what the chat shows at once is written after.
QCoro::Task<void> reportIfStored(std::shared_ptr<CollabStore> store, qint64 until)
{
    auto reading = store->read(QStringLiteral("chat.lastSeq"));
    const std::optional<QString> stored = co_await std::move(reading);
    if (!stored || stored->toLongLong() < until)
        co_return;
    printStep(QStringLiteral("caught up"));
    QCoreApplication::exit(0);
}

// The stored session first, then the chat: signing in restores that session as a start does.
QCoro::Task<void> begin(ProviderContainer &container, ProbeOptions options, QTimer *tick)
{
    auto storing = storeSession(container, options);
    co_await std::move(storing);
    container.read(chatControllerProvider);
    tick->start(20ms);
}

void fail(const QString &why)
{
    printStep(QStringLiteral("failed: ") + why);
    QCoreApplication::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    for (const char *name : {"api", "pin", "token", "cache", "send", "text", "freeze-at", "until",
                             "upload", "space", "download", "name", "size", "deadline"})
        parser.addOption(QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("v")));
    parser.addOption(QCommandLineOption(QStringLiteral("transfers")));
    parser.process(app);
    const ProbeOptions options{
        parser.value(QStringLiteral("api")), parser.value(QStringLiteral("pin")),
        parser.value(QStringLiteral("token")), parser.value(QStringLiteral("send")),
        parser.value(QStringLiteral("text"))};
    const QString cachePath = parser.value(QStringLiteral("cache"));
    auto cache = std::make_shared<StepPrintingStore>(
        std::make_shared<SqliteCollabStore>([cachePath] { return cachePath; }),
        parser.value(QStringLiteral("freeze-at")));

    ProviderContainer container(std::vector<ProviderOverride>{
        secureKeyValueStorageProvider.overrideWithValue(
            std::make_shared<InMemorySecureKeyValueStorage>()),
        collabStoreProvider.overrideWithValue(std::shared_ptr<CollabStore>(cache)),
        transfersOfFileSpaces(),
    });
    const bool transfers = parser.isSet(QStringLiteral("transfers")) ||
                           parser.isSet(QStringLiteral("upload")) ||
                           parser.isSet(QStringLiteral("download"));
    bool queued = false;
    const auto handing = std::make_shared<bool>(false);

    bool started = false;
    bool sending = false;
    qint64 residentAtReady = 0;
    qint64 residentGrowth = 0;
    int settledTicks = 0;
    QTimer tick;
    const auto step = [&] {
        if (!started) {
            if (!chatRunning(container))
                return;
            started = true;
            residentAtReady = processwatch::residentBytes();
            printStep(QStringLiteral("ready"));
            if (transfers) {
                printStep(QStringLiteral("uploads ") + uploadsFolder());
                printDoneTransfers(container.read(transferControllerProvider));
            }
        }
        if (transfers) {
            residentGrowth =
                std::max(residentGrowth, processwatch::residentBytes() - residentAtReady);
            TransferController *queue = container.read(transferControllerProvider);
            if (!queued && parser.isSet(QStringLiteral("upload"))) {
                queued = true;
                *handing = true;
                unawaited(uploadOne(queue, parser.value(QStringLiteral("upload")),
                                    parser.value(QStringLiteral("space")), handing),
                          [](std::exception_ptr error) { fail(describeError(error)); });
            } else if (!queued && parser.isSet(QStringLiteral("download"))) {
                queued = true;
                NodeRef node;
                node.id = parser.value(QStringLiteral("download"));
                node.name = parser.value(QStringLiteral("name"));
                node.sizeBytes = parser.value(QStringLiteral("size")).toLongLong();
                *handing = true;
                unawaited(downloadOne(&container, node, handing),
                          [](std::exception_ptr error) { fail(describeError(error)); });
            }
            // The stored rows are read back on the first turns; a few quiet ticks let it run.
            if (++settledTicks < 10 || *handing || !queue->state().isEmpty())
                return;
            unawaited(reportIfNoTransfers(cache, residentGrowth), ignoreTaskError);
            return;
        }
        ChatController *chat = container.read(chatControllerProvider);
        if (parser.isSet(QStringLiteral("until"))) {
            const qint64 until = parser.value(QStringLiteral("until")).toLongLong();
            if (chat->appliedSeq().value_or(-1) >= until)
                unawaited(reportIfStored(cache, until), ignoreTaskError);
            return;
        }
        if (!options.conversationId.isEmpty() && !sending) {
            sending = true;
            unawaited(sendOne(chat, options),
                      [](std::exception_ptr error) { fail(describeError(error)); });
            return;
        }
        // The start step restores the outbox first; a few quiet ticks let it run.
        if (++settledTicks < 10 || !chat->state().outbox.isEmpty())
            return;
        unawaited(reportIfEmpty(cache), ignoreTaskError);
    };
    QObject::connect(&tick, &QTimer::timeout, &app, step);

    const qint64 deadlineSeconds = parser.value(QStringLiteral("deadline")).toLongLong();
    const auto deadline = std::chrono::seconds(deadlineSeconds > 0 ? deadlineSeconds : 60);
    QTimer::singleShot(deadline, &app, [] { fail(QStringLiteral("timed out")); });
    unawaited(begin(container, options, &tick),
              [](std::exception_ptr error) { fail(describeError(error)); });
    return app.exec();
}
