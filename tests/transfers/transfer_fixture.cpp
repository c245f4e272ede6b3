/*
 * Builds the signed-in app that the transfer tests run against and gives them their handles on it.
 * seams() replaces the gateway's opener, the network watch, the random source and the phone state,
 * so a test decides what the engine sees of each. The constructor clears what an earlier test left
 * on disk and sets up the fake PBX; start() then signs in, which is why a test that needs stored
 * rows plants them between the two. After that, tests act through queue(), pulse(),
 * setCallScreen() and setForeground(), and look at the list, the store, the copies on disk or the
 * PBX's request log.
 */
#include "transfer_fixture.h"

#include "features/chat/store/collab_store_providers.h"
#include "features/chat/store/sqlite_collab_store.h"
#include "features/file_spaces/transfer_engine.h"
#include "features/files/file_gateway.h"
#include "features/files/file_places.h"
#include "features/phone/phone_controller.h"
#include "platform/foreground/app_foreground.h"

#include "support/phone/phone_state_stand_in.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

using namespace halvestra;
using namespace std::chrono_literals;

// The path is recorded before the outcome is given, so an opening that is set to fail counts in
// the record too.
QCoro::Task<bool> OpenRecordingGateway::open(QString path, QString)
{
    opened << path;
    co_return opens;
}

namespace {

// The flag is shared rather than copied: the random source reads it at each draw, so a test can
// switch from the lowest value, 0, to the highest, bound - 1, after the app is built.
std::vector<ProviderOverride> seams(std::shared_ptr<OpenRecordingGateway> gateway,
                                    std::shared_ptr<ConnectivityNetworkWatch> network,
                                    std::shared_ptr<bool> highest)
{
    return {
        transfersOfFileSpaces(),
        fileGatewayProvider.overrideWithValue(std::shared_ptr<FileGateway>(gateway)),
        networkWatchProvider.overrideWithValue(std::shared_ptr<NetworkWatch>(network)),
        transferRandomProvider.overrideWithValue(
            RandomBelow([highest](qint64 bound) { return *highest ? bound - 1 : 0; })),
        PhoneStateStandIn::provider(),
    };
}

} // namespace

// The three shared objects have to stay declared before app in the class, since members are
// initialised in that order and app takes them here.
TransferTest::TransferTest()
    : app(seams(gateway, network, randomHighest))
{
    // The cache and the app's folders live at their usual places for the whole program: each
    // test starts without rows, copies or downloads.
    runSync(SqliteCollabStore().wipe());
    QDir(uploadsFolder()).removeRecursively();
    QDir(downloadsFolder()).removeRecursively();
    chat.chat.status->insert("filesEnabled", true);
    chat.chat.status->insert("limits", QJsonObject{{"maxMessageBytes", 4000},
                                                   {"maxFileBytes", 1000},
                                                   {"remoteMaxFileBytes", 500},
                                                   {"maxGroupMembers", 10},
                                                   {"chunkBytes", 10}});
    files.chunkBytes = 10;
    files.addSpace("p", "personal", "Mine");
    // Matches connectedTo being false at first, so the first pulse() reports a different kind.
    network->report({ConnectionKind::ethernet});
}

TransferTest::~TransferTest() = default;

void TransferTest::start()
{
    // A failed ASSERT leaves only start(); the test is marked as failed, but its body goes on.
    app.signIn();
    ASSERT_TRUE(chat.ready());
    // The stored rows are read on the next turn of the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TransferController *TransferTest::queue()
{
    // Read anew at each call, because the end of a session replaces the controller and a kept
    // pointer would stay with the old one.
    return c().read(transferControllerProvider);
}

bool TransferTest::reaches(const QString &id, FileTransferStatus status)
{
    return waitUntil(
        [&] {
            // A transfer that is no longer listed counts as not there yet, so waiting for a status
            // it had before it left runs into the time-out.
            const auto t = byId(id);
            return t && t->status == status;
        },
        20s);
}

bool TransferTest::gone(const QString &id)
{
    return waitUntil([&] { return !byId(id); }, 20s);
}

PickedFile TransferTest::picked(const QString &name, qint64 size)
{
    QByteArray bytes;
    // Steps of 7 through 26 letters visit each letter before repeating, and the name's length
    // shifts the start: "a.txt" begins f, m, t. Chunk 1 begins with x, so swapped chunks would
    // show.
    for (qint64 i = 0; i < size; ++i)
        bytes.append(char('a' + (i * 7 + name.size()) % 26));
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // The file is closed as the function returns, which writes its buffer out before the caller
    // can use the path.
    return PickedFile{path, name, size, QStringLiteral("text/plain")};
}

FileSpace TransferTest::space() const
{
    return FileSpace::fromJson(files.spaces.first().toObject());
}

Transfer TransferTest::upload(const PickedFile &file, bool attachment)
{
    const std::optional<Transfer> queued =
        runSync(queue()->upload(file, space(), attachment, std::nullopt));
    EXPECT_TRUE(queued.has_value());
    // This is the transfer as it was when queued; later changes show only through byId().
    return queued.value_or(Transfer{});
}

QStringList TransferTest::storedIds()
{
    QStringList ids;
    for (const QJsonObject &row : runSync(c().read(collabStoreProvider)->transfers()))
        ids << row.value("id").toString();
    return ids;
}

QStringList TransferTest::uploadCopies()
{
    // A folder that does not exist gives an empty list, the same as one without copies.
    return QDir(uploadsFolder()).entryList(QDir::Files);
}

QStringList TransferTest::requests(const QString &method, const QString &pathPart)
{
    QStringList matching;
    for (const QString &line : files.requestLog()) {
        if (line.startsWith(method + u' ') && line.contains(pathPart))
            matching << line.mid(method.size() + 1 + QStringLiteral("/api/v1/mobile/files").size());
    }
    return matching;
}

int TransferTest::creates()
{
    // Whole lines are compared, so chunk and complete requests, whose paths go on after "uploads",
    // are not counted.
    return int(files.requestLog().count(QStringLiteral("POST /api/v1/mobile/files/uploads")));
}

void TransferTest::pulse()
{
    // Switching between the two kinds makes each report differ from the one before.
    connectedTo = !connectedTo;
    network->report({connectedTo ? ConnectionKind::wifi : ConnectionKind::ethernet});
}

void TransferTest::setCallScreen(bool shows)
{
    PhoneState state;
    state.answeringWake = shows;
    static_cast<PhoneStateStandIn *>(c().read(phoneControllerProvider))->set(state);
}

void TransferTest::setForeground(bool front)
{
    c().read(appForegroundProvider)
        ->didChangeAppLifecycleState(front ? AppLifecycleState::resumed
                                           : AppLifecycleState::hidden);
}
