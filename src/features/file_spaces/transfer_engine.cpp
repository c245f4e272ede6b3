/*
 * Runs uploads and downloads one at a time from a queue that is the controller's state. New
 * requests put rows in that list, pump takes the first queued one, runOne awaits it, and classify
 * turns an error into failed, waiting or queued again before pump looks for the next. Uploads are
 * written to the store, from which restore takes them up again; downloads live only in the list.
 * When the session, the files switch or the link changes, rebuild empties the list and starts
 * over. Rows can vanish during a wait, so they are looked up again by id.
 */
#include "features/file_spaces/transfer_engine.h"

#include "features/auth/collab_session.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/file_spaces/files_api_provider.h"
#include "features/file_spaces/files_revision.h"
#include "features/files/file_gateway.h"
#include "features/files/file_names.h"
#include "features/files/file_places.h"
#include "features/files/files_api.h"
#include "features/phone/phone_controller.h"
#include "platform/api/api_exception.h"
#include "platform/foreground/app_foreground.h"
#include "platform/network/network_watch.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"

#include <QDir>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace halvestra {

using namespace std::chrono_literals;

namespace {

const QString nameConflict = QStringLiteral("FILES_NAME_CONFLICT");
const QString uploadExpired = QStringLiteral("FILES_UPLOAD_EXPIRED");
const QString checksumMismatch = QStringLiteral("FILES_CHECKSUM_MISMATCH");
// The CLIENT_ codes are set by this engine itself; the FILES_ ones above are compared with the
// codes of API failures.
const QString fileMissing = QStringLiteral("CLIENT_FILE_MISSING");
const QString cannotOpen = QStringLiteral("CLIENT_CANNOT_OPEN");
// A download is written under this suffix beside its target until all of it has arrived; cancelNow
// deletes that file by the same suffix.
const QString partSuffix = QStringLiteral(".part");
constexpr int nameTries = 20;
constexpr std::chrono::milliseconds progressStep = 120ms;
constexpr std::chrono::milliseconds removalDelay = 3s;

// The PBX no longer holds the upload (or refused what it holds): it starts again.
struct RestartUpload
{
    QString code;
};

// The app's copy of an upload is gone.
struct FileMissing
{};

// A download whose body ended before the content did: passing trouble, the rest is asked for.
class ShortBody : public std::runtime_error
{
public:
    ShortBody()
        : std::runtime_error("the content ended early")
    {}
};

// A failed read of an upload's copy: the copy gone is the missing file, for good; anything else
// is passing trouble, thrown again as it was.
QCoro::Task<void> throwReadFailure(std::shared_ptr<FileGateway> gateway, QString copy,
                                   std::exception_ptr failure)
{
    auto measuring = gateway->lengthOf(copy);
    // A negative length means there is no file; an empty one has length 0 and counts as present.
    if (co_await std::move(measuring) < 0)
        throw FileMissing();
    std::rethrow_exception(failure);
}

bool isUnfinished(FileTransferStatus status)
{
    return status == FileTransferStatus::queued || status == FileTransferStatus::running ||
           status == FileTransferStatus::waiting;
}

// None when the details are no object, or the key is absent or not a number, so a failure without
// sizes is still reported with its code.
std::optional<qint64> numberIn(const QJsonValue &details, const QString &key)
{
    const QJsonValue value = details.toObject().value(key);
    return value.isDouble() ? std::optional(value.toInteger()) : std::nullopt;
}

// The first limit that is broken decides the code, the remote one before the general one. A size
// equal to a limit or to the free space passes. With a quota of 100, 110 used and a size of 5,
// free is -10, so the quota failure is returned with 0 available instead of a negative number.
std::optional<TransferFailure> precheck(const CollaborationStatus &status, const FileSpace &space,
                                        qint64 size)
{
    const CollaborationLimits &limits = status.limits;
    if (!status.onCompanyNetwork && size > limits.remoteMaxFileBytes)
        return TransferFailure{QStringLiteral("FILES_REMOTE_TOO_LARGE"), size,
                               limits.remoteMaxFileBytes};
    if (size > limits.maxFileBytes)
        return TransferFailure{QStringLiteral("FILES_TOO_LARGE"), size, limits.maxFileBytes};
    const qint64 free = space.quotaBytes - space.usedBytes;
    if (free < size)
        return TransferFailure{QStringLiteral("FILES_QUOTA_EXCEEDED"), size,
                               std::max<qint64>(free, 0)};
    return std::nullopt;
}

// A copy that a stored row names, deleted only inside the uploads: a row is outside input.
bool isUploadCopy(const QString &path)
{
    // Both paths are cleaned first, so a ".." cannot lead out of the folder:
    // "uploads/../notes.txt" becomes "notes.txt" and does not match. The slash at the end keeps a
    // sibling such as "uploads2" from matching too.
    const QString folder = QDir::cleanPath(uploadsFolder()) + u'/';
    return QDir::cleanPath(path).startsWith(folder);
}

} // namespace

std::chrono::milliseconds transferBackoffDelay(int attempt, const RandomBelow &random)
{
    // c is a number of seconds that doubles from 2 and stops at 30; the result lies between 0.8 c
    // and 1.2 c. Attempt 0 gives c = 2, so 1600 ms plus 0 to 799 ms. From attempt 4 on, 2 << 4 =
    // 32 is cut to 30, so 24 s up to just under 36 s. Limiting the shift also keeps a high attempt
    // count from overflowing.
    const qint64 c = std::min<qint64>(qint64(2) << std::min(attempt, 4), 30);
    return std::chrono::milliseconds(c * 800 + random(c * 400));
}

TransferEngine::TransferEngine(ProviderContainer &container)
    : m_container(container)
{
    const auto setupChanged = [this](auto &&) { rebuild(); };
    m_container.watch(this, collabSessionProvider, setupChanged);
    m_container.select(
        this, collaborationProvider,
        [](const CollaborationState &state) { return state.status && state.status->filesEnabled; },
        setupChanged);
    m_container.select(
        this, collaborationLinkProvider,
        [](const CollaborationLink &link) { return std::holds_alternative<LinkReady>(link); },
        setupChanged);
    m_container.select(
        this, phoneControllerProvider,
        [](const PhoneState &state) { return state.showsCallScreen(); },
        [this](bool shows) {
            // While there is no set-up the change can be ignored, since rebuild reads the call
            // state afresh before it lets anything run.
            if (m_active)
                setCallActive(shows);
        });
    m_container.watch(this, appForegroundProvider, [this](bool front) {
        // Only coming to the front is acted on. Going to the back does not stop the running
        // transfer; pump just starts no further one.
        if (m_active && front)
            wake();
    });
    connect(m_container.read(networkWatchProvider).get(), &NetworkWatch::changes, this, [this] {
        if (m_active)
            wake();
    });
    rebuild();
}

TransferEngine::~TransferEngine()
{
    tearDown();
}

bool TransferEngine::inForeground() const
{
    return m_container.read(appForegroundProvider)->state();
}

void TransferEngine::tearDown()
{
    // m_busy stays set on purpose of order: a cancelled transfer still has to unwind through
    // runOne, which clears the flag and pumps. Clearing it here would let a new set-up start a
    // second transfer beside the old one.
    m_active = false;
    // A restore still waiting for its rows compares this number and drops them when it has moved
    // on.
    ++m_setup;
    m_retry.cancel();
    m_removals.clear();
    if (m_cancel)
        m_cancel->cancel();
}

void TransferEngine::rebuild()
{
    tearDown();
    setState({});
    const bool session = m_container.read(collabSessionProvider).has_value();
    const CollaborationState &collaboration = m_container.read(collaborationProvider)->state();
    const bool filesOn = collaboration.status && collaboration.status->filesEnabled;
    const bool linkReady =
        std::holds_alternative<LinkReady>(m_container.read(collaborationLinkProvider)->state());
    // Left inactive, the engine keeps an empty list, and pump as well as the network, foreground
    // and call watches do nothing until the next rebuild.
    if (!session || !filesOn || !linkReady)
        return;
    m_active = true;
    m_callActive = m_container.read(phoneControllerProvider)->state().showsCallScreen();
    const quint64 setup = m_setup;
    // The restore runs from the event loop, not within the change being reported. If several
    // changes come in one turn, each one posts a restore, but only the last still has the current
    // number and goes on to fill the list.
    QTimer::singleShot(0, this, [this, setup] { unawaited(restore(setup), ignoreTaskError); });
}

QCoro::Task<void> TransferEngine::restore(quint64 setup)
{
    const AliveGuard g = guard();
    std::shared_ptr<CollabStore> store;
    QList<QJsonObject> rows;
    try {
        store = m_container.read(collabStoreProvider);
        auto reading = store->transfers();
        rows = co_await std::move(reading);
    } catch (...) {
        co_return; // no cache, or one that cannot be read: nothing to go on with
    }
    // A later set-up reads the rows itself.
    if (!g || setup != m_setup)
        co_return;
    const std::shared_ptr<FileGateway> gateway = m_container.read(fileGatewayProvider);
    for (const QJsonObject &row : std::as_const(rows)) {
        std::optional<Transfer> read;
        try {
            read = Transfer::fromJson(row);
        } catch (...) {
            // One unreadable row must not hold back the others: it goes, with its copy.
            const QJsonValue id = row.value(QStringLiteral("id"));
            if (id.isString())
                unawaited(store->removeTransfer(id.toString()), ignoreTaskError);
            const QJsonValue copy = row.value(QStringLiteral("localPath"));
            if (copy.isString() && isUploadCopy(copy.toString()))
                unawaited(gateway->remove(copy.toString()), ignoreTaskError);
            continue;
        }
        // An upload may have been added and saved while the rows were being read. It is then in
        // the list already, and appending its row would show and send it twice.
        if (byId(read->id))
            continue;
        // pump takes queued rows only, so a row read as running would stay where it is with
        // nothing working on it.
        if (read->status == FileTransferStatus::running)
            read = read->copyWith({.status = FileTransferStatus::queued});
        // A finished folder upload has nothing left to wait for and would stay listed for good.
        if (read->status == FileTransferStatus::done && !read->attachment) {
            unawaited(forget(*read), ignoreTaskError);
            continue;
        }
        append(*read);
    }
    pump();
}

void TransferEngine::append(const Transfer &t)
{
    TransferList list = state();
    list.append(t);
    setState(list);
}

// False means the row has left the list. createUpload and finishUpload rely on this to learn that
// the user cancelled while they were waiting for the PBX.
bool TransferEngine::replace(const Transfer &t)
{
    TransferList list = state();
    for (Transfer &listed : list) {
        if (listed.id == t.id) {
            listed = t;
            setState(list);
            return true;
        }
    }
    return false;
}

void TransferEngine::remove(const QString &id)
{
    TransferList list = state();
    if (list.removeIf([&](const Transfer &t) { return t.id == id; }) > 0)
        setState(list);
}

// The transfer comes by value because the listed row may change while the write is awaited.
// Downloads pass through here without effect, so callers need not tell the kinds apart.
QCoro::Task<void> TransferEngine::save(Transfer t)
{
    // Only a listed upload is written, so a cancelled one never comes back after a restart.
    if (t.kind != TransferKind::upload || !byId(t.id))
        co_return;
    try {
        auto saving = m_container.read(collabStoreProvider)->saveTransfer(t.id, t.toJson());
        co_await std::move(saving);
    } catch (...) {
        // The list goes on; the row is written again with the next change.
    }
}

// The row goes before the file. If removing the row throws, the file is left as well, so a stored
// row that stays does not lose its copy here.
QCoro::Task<void> TransferEngine::forget(Transfer t)
{
    const std::shared_ptr<FileGateway> gateway = m_container.read(fileGatewayProvider);
    try {
        auto removing = m_container.read(collabStoreProvider)->removeTransfer(t.id);
        co_await std::move(removing);
        if (t.localPath) {
            auto deleting = gateway->remove(*t.localPath);
            co_await std::move(deleting);
        }
    } catch (...) {
        // Nothing to do about a row or a copy that will not go.
    }
}

QCoro::Task<std::optional<Transfer>> TransferEngine::upload(PickedFile file, FileSpace space,
                                                            bool attachment,
                                                            std::optional<QString> parentId)
{
    const std::optional<CollaborationStatus> status =
        m_container.read(collaborationProvider)->state().status;
    // Without a status there are no limits to check against, so the caller gets none and no row
    // appears.
    if (!status)
        co_return std::nullopt;
    const AliveGuard g = guard();
    const std::shared_ptr<FileGateway> gateway = m_container.read(fileGatewayProvider);
    std::optional<TransferFailure> failure = precheck(*status, space, file.sizeBytes);
    std::optional<QString> localPath;
    if (!failure) {
        try {
            // The engine works on its own adopted copy, so a later run or a restart does not
            // depend on the picked file. A file that fails the precheck is not adopted at all.
            auto adopting = gateway->adopt(file);
            localPath = co_await std::move(adopting);
        } catch (const FileAccessError &) {
            failure = TransferFailure{fileMissing};
        }
    }
    if (!g)
        co_return std::nullopt;
    Transfer t;
    t.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    t.kind = TransferKind::upload;
    t.name = file.name;
    t.sizeBytes = file.sizeBytes;
    t.mime = file.mime;
    // A refused file still gets a row, so the reason can be shown. That row is not saved and has
    // no local path, which makes retry pass it over.
    t.status = failure ? FileTransferStatus::failed : FileTransferStatus::queued;
    t.failure = failure;
    t.spaceId = space.id;
    if (space.kind != SpaceKind::personal)
        t.spaceTitle = space.title;
    t.quotaBytes = space.quotaBytes;
    t.parentId = parentId;
    t.localPath = localPath;
    t.attachment = attachment;
    // This has to come before save, which writes only listed uploads; the other way round the row
    // would not reach the store.
    append(t);
    // The row is there before the upload reaches the PBX.
    if (!failure) {
        auto saving = save(t);
        co_await std::move(saving);
    }
    if (!g)
        co_return t;
    pump();
    // This is the transfer as it was queued or refused. pump may have changed the listed row
    // already, so its current status must be read from the list by id.
    co_return t;
}

QCoro::Task<void> TransferEngine::download(NodeRef node, bool open, qint64 version)
{
    for (const Transfer &t : state()) {
        if (t.kind == TransferKind::download && t.nodeId == node.id) {
            // A second request for a node already on its way is dropped whole, including its open
            // flag and version.
            if (isUnfinished(t.status))
                co_return;
            break;
        }
    }
    const AliveGuard g = guard();
    const std::shared_ptr<FileGateway> gateway = m_container.read(fileGatewayProvider);
    auto targeting = gateway->downloadTarget(node.id, version, node.name);
    const QString target = co_await std::move(targeting);
    if (!g)
        co_return;
    auto measuring = gateway->lengthOf(target);
    // A target that exists is a finished download, since downloadNow renames the file into place
    // only when the content is complete. It then needs no queue.
    const bool exists = co_await std::move(measuring) >= 0;
    if (!g)
        co_return;
    Transfer t;
    t.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    t.kind = TransferKind::download;
    t.name = node.name;
    t.sizeBytes = node.sizeBytes;
    t.mime = node.mime;
    t.localPath = target;
    t.nodeId = node.id;
    t.version = version;
    t.open = open;
    if (!exists) {
        for (const Transfer &earlier : state()) {
            if (earlier.kind == TransferKind::download && earlier.nodeId == node.id) {
                dismiss(earlier.id);
                // dismiss has just replaced the list this loop runs over, so the loop must end
                // here.
                break;
            }
        }
        append(t);
        pump();
        co_return;
    }
    if (!open)
        co_return;
    // An existing file is opened without a row in the list. Only when opening fails is a row
    // added, to show the failure.
    auto opening = gateway->open(target, node.mime);
    const bool opened = co_await std::move(opening);
    if (opened || !g)
        co_return;
    t.status = FileTransferStatus::failed;
    t.failure = TransferFailure{cannotOpen};
    append(t);
}

// Can be called at any time: it does nothing while a transfer runs, during a call, without a
// set-up or in the background. Whatever ends one of these states calls it again, through runOne,
// wake or restore.
void TransferEngine::pump()
{
    if (m_busy || m_callActive || !m_active || !isAlive() || !inForeground())
        return;
    const TransferList list = state();
    const auto next = std::find_if(list.cbegin(), list.cend(), [](const Transfer &t) {
        return t.status == FileTransferStatus::queued;
    });
    if (next == list.cend())
        return;
    std::shared_ptr<FilesApi> api = m_container.read(filesApiProvider);
    // Queued rows stay as they are without a client and are looked at again at the next pump.
    if (!api)
        return;
    // A copy is needed, as replace swaps the list. It still says queued while the listed row says
    // running; uploadNow and downloadNow set running again when they write their own copy's
    // progress.
    const Transfer taken = *next;
    // The flag, the id and the token must be set before runOne is called, since the coroutine can
    // start at once and a nested pump would otherwise take a second row.
    m_busy = true;
    m_runningId = taken.id;
    // A fresh token for every run: a cancelled one stays cancelled and would stop the next
    // transfer straight away.
    m_cancel = CancelToken();
    replace(taken.copyWith({.status = FileTransferStatus::running}));
    unawaited(runOne(taken, std::move(api), *m_cancel), ignoreTaskError);
}

QCoro::Task<void> TransferEngine::runOne(Transfer taken, std::shared_ptr<FilesApi> api,
                                         CancelToken cancel)
{
    const AliveGuard g = guard();
    // co_await is not allowed inside a catch handler, and the error is only of use once the guard
    // has been checked, so it is kept for later.
    std::exception_ptr error;
    try {
        if (taken.kind == TransferKind::upload) {
            auto uploading = uploadNow(taken, api, cancel);
            co_await std::move(uploading);
        } else {
            auto downloading = downloadNow(taken, api, cancel);
            co_await std::move(downloading);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!g)
        co_return;
    // classify runs while m_busy is still set, so nothing it does to the list can start another
    // transfer before this one is wound up.
    if (error)
        classify(taken.id, error);
    else
        m_attempt = 0;
    m_busy = false;
    m_runningId.reset();
    m_cancel.reset();
    // With a retry timer set, the rest of the queue is held back here as well, since the network
    // trouble would meet the next row too; tryAgain pumps when the timer fires. This pump also
    // picks up work whose own pump came while m_busy was set, such as a call ending before the
    // stopped transfer had unwound.
    if (!m_retry.isActive())
        pump();
}

void TransferEngine::classify(const QString &id, const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RestartUpload &restart) {
        restartUpload(id, restart.code);
    } catch (const FileMissing &) {
        failWith(id, TransferFailure{fileMissing});
    } catch (const ApiException &failure) {
        const int status = failure.statusCode();
        // This must be tested before the status: the stop thrown in uploadNow carries status 0 and
        // would otherwise count as network trouble. A transfer stopped by a call goes back to
        // queued; one the user cancelled has no row left, so nothing happens.
        if (failure.isCanceled()) {
            if (const auto t = byId(id))
                replace(t->copyWith({.status = FileTransferStatus::queued}));
        } else if (status == 0 || status == 429 || status >= 500) {
            waitForNetwork(id);
        } else if (status != 401) {
            // A 401 ends the session, which sets the queue up anew: the row stays as it is.
            failWith(
                id, TransferFailure{failure.code(),
                                    numberIn(failure.details(), QStringLiteral("requiredBytes")),
                                    numberIn(failure.details(), QStringLiteral("availableBytes"))});
        }
    } catch (...) {
        // Covers what is no API answer, such as a body that ended early or a copy that is there
        // but could not be read.
        waitForNetwork(id);
    }
}

void TransferEngine::failWith(const QString &id, TransferFailure failure)
{
    const auto t = byId(id);
    if (!t)
        return;
    // Saved as failed, an upload is still listed as failed after a restart and can be retried from
    // there.
    const Transfer failed = t->copyWith({.failure = failure, .status = FileTransferStatus::failed});
    replace(failed);
    unawaited(save(failed), ignoreTaskError);
}

void TransferEngine::restartUpload(const QString &id, const QString &code)
{
    const auto t = byId(id);
    if (!t)
        return;
    // A PBX that refuses the same upload again and again would have it sent for ever.
    const int inARow = ++m_restarts[id];
    // Without its upload id the row gets a new ticket from createUpload on the next run, and all
    // chunks are sent again.
    Transfer next = t->copyWith({.clearUpload = true, .doneBytes = 0});
    if (inARow >= restartLimit) {
        // The count goes with the failure, so a retry by hand has the full number of restarts
        // again. finishUpload clears it too, so only restarts without a success in between add up.
        m_restarts.remove(id);
        next =
            next.copyWith({.failure = TransferFailure{code}, .status = FileTransferStatus::failed});
    } else {
        next = next.copyWith({.status = FileTransferStatus::queued});
    }
    replace(next);
    unawaited(save(next), ignoreTaskError);
}

// One timer and one attempt count serve the whole queue. The delay is worked out before the count
// goes up, so the first failure waits as attempt 0, about 2 s, and the next about 4 s.
void TransferEngine::waitForNetwork(const QString &id)
{
    if (const auto t = byId(id))
        replace(t->copyWith({.status = FileTransferStatus::waiting}));
    m_retry.cancel();
    const std::chrono::milliseconds delay =
        transferBackoffDelay(m_attempt, m_container.read(transferRandomProvider));
    ++m_attempt;
    m_retry = m_container.read(appClockProvider)->singleShot(delay, [this] { tryAgain(); });
}

void TransferEngine::tryAgain()
{
    // wake gets here while the timer may still be pending; left alone it would fire later and
    // requeue rows for no reason.
    m_retry.cancel();
    TransferList list = state();
    for (Transfer &t : list) {
        if (t.status == FileTransferStatus::waiting)
            t = t.copyWith({.status = FileTransferStatus::queued});
    }
    setState(list);
    pump();
}

void TransferEngine::wake()
{
    // The network or the app has come back, so the next failure starts with the short delay again
    // instead of the long one reached before.
    m_attempt = 0;
    tryAgain();
}

void TransferEngine::setCallActive(bool active)
{
    m_callActive = active;
    if (active) {
        // The cancel only asks the transfer to stop. classify then puts its row back to queued,
        // where it waits for the end of the call; an upload goes on from the chunks the PBX has, a
        // download from its partial file.
        if (m_cancel)
            m_cancel->cancel();
    } else {
        wake();
    }
}

void TransferEngine::progress(const QString &id, qint64 bytes)
{
    const std::chrono::milliseconds now = m_container.read(appClockProvider)->monotonic();
    // Reports that come too close together are dropped: after one at 1000 ms, one at 1100 ms is
    // skipped and one at 1120 ms goes through. Losing the last report does no harm, as the
    // finishing code sets the full size itself.
    if (m_lastProgress && now - *m_lastProgress < progressStep)
        return;
    m_lastProgress = now;
    if (const auto t = byId(id))
        replace(t->copyWith({.doneBytes = bytes}));
}

void TransferEngine::removeLater(const QString &id)
{
    // Timers that have fired are cleared out here, at the next removal. The live ones must stay in
    // the map, since tearDown drops them through it so that no old removal reaches a new list.
    std::erase_if(m_removals, [](const auto &entry) { return !entry.second.isActive(); });
    m_removals.emplace(
        m_nextRemoval++,
        m_container.read(appClockProvider)->singleShot(removalDelay, [this, id] { remove(id); }));
}

QCoro::Task<void> TransferEngine::uploadNow(Transfer t, std::shared_ptr<FilesApi> api,
                                            CancelToken cancel)
{
    const AliveGuard g = guard();
    const std::shared_ptr<FileGateway> gateway = m_container.read(fileGatewayProvider);
    if (!t.localPath)
        throw FileMissing();
    auto measuring = gateway->lengthOf(*t.localPath);
    if (co_await std::move(measuring) < 0)
        throw FileMissing();
    if (!g)
        throw ApiException::canceled();
    // A row that kept its ticket from an earlier run or a restart goes on with the same upload
    // instead of making a second one.
    if (!t.uploadId) {
        auto creating = createUpload(t, api);
        t = co_await std::move(creating);
    }
    std::set<qint64> received;
    // Kept as a value because the answers below need co_await, which a catch handler does not
    // allow.
    std::optional<ApiException> askFailed;
    try {
        auto asking = api->receivedChunks(*t.uploadId);
        received = co_await std::move(asking);
    } catch (const ApiException &failure) {
        askFailed = failure;
    }
    if (askFailed && askFailed->statusCode() == 404) {
        // Killed between the last chunk and the answer to completing it: the PBX may have the
        // node already, and a second complete names it.
        auto completing = complete(t, api, true);
        const FileNode node = co_await std::move(completing);
        if (!g)
            throw ApiException::canceled();
        auto finishing = finishUpload(t, node, api);
        co_await std::move(finishing);
        co_return;
    }
    if (askFailed && askFailed->code() == uploadExpired)
        throw RestartUpload{uploadExpired};
    if (askFailed)
        throw *askFailed;
    if (!g)
        throw ApiException::canceled();
    const qint64 chunkBytes = t.chunkBytes.value_or(0);
    // This counts every received chunk as full, though the last may be shorter. With chunks of 4
    // and a size of 10, all three received make 12, which is why the row is capped at 10.
    qint64 sent = chunkBytes * qint64(received.size());
    // createUpload put back the copy that pump took, whose status is queued, so the row is set to
    // running again here.
    if (const auto listed = byId(t.id))
        replace(listed->copyWith(
            {.doneBytes = std::min(sent, t.sizeBytes), .status = FileTransferStatus::running}));
    const QString id = t.id;
    for (qint64 i = 0; i < t.chunkCount.value_or(0); ++i) {
        if (received.contains(i))
            continue;
        // Reading the copy does not watch the token, so a cancel that comes between two requests
        // is caught here.
        if (cancel.isCancelled())
            throw ApiException(0, QString::fromLatin1(apicodes::canceled),
                               QStringLiteral("The transfer was stopped."));
        // One chunk in memory at a time: it goes with the request.
        QByteArray bytes;
        std::exception_ptr readFailure;
        try {
            auto reading = gateway->readChunk(*t.localPath, chunkBytes * i, chunkBytes);
            bytes = co_await std::move(reading);
        } catch (const FileAccessError &) {
            readFailure = std::current_exception();
        }
        if (readFailure)
            co_await throwReadFailure(gateway, *t.localPath, readFailure);
        if (!g)
            throw ApiException::canceled();
        // The size must be read now, because the bytes are moved into the request below. It is
        // taken from what was read, as the last chunk can be short.
        const qint64 length = bytes.size();
        const qint64 before = sent;
        try {
            auto putting = api->uploadChunk(
                *t.uploadId, i, std::move(bytes),
                [this, g, id, before](qint64 done, qint64) {
                    if (g)
                        progress(id, before + done);
                },
                cancel);
            co_await std::move(putting);
        } catch (const ApiException &failure) {
            if (failure.code() == uploadExpired)
                throw RestartUpload{uploadExpired};
            throw;
        }
        if (!g)
            throw ApiException::canceled();
        sent += length;
    }
    auto completing = complete(t, api, false);
    const FileNode node = co_await std::move(completing);
    if (!g)
        throw ApiException::canceled();
    auto finishing = finishUpload(t, node, api);
    co_await std::move(finishing);
}

QCoro::Task<FileNode> TransferEngine::complete(Transfer t, std::shared_ptr<FilesApi> api,
                                               bool askedAgain)
{
    // The digest is made on a worker, reading the copy once more.
    const std::shared_ptr<FileGateway> gateway = m_container.read(fileGatewayProvider);
    QString sha256;
    std::exception_ptr readFailure;
    try {
        auto hashing = gateway->sha256Of(*t.localPath);
        sha256 = co_await std::move(hashing);
    } catch (const FileAccessError &) {
        readFailure = std::current_exception();
    }
    if (readFailure)
        co_await throwReadFailure(gateway, *t.localPath, readFailure);
    try {
        auto completing = api->completeUpload(*t.uploadId, sha256);
        co_return co_await std::move(completing);
    } catch (const ApiException &failure) {
        // Asked again after a loss, a forgotten upload starts over; asked the first time, one
        // the PBX let expire or whose content it refused.
        const bool restart =
            failure.code() == uploadExpired ||
            (askedAgain ? failure.statusCode() == 404 : failure.code() == checksumMismatch);
        // RestartUpload leads classify to drop the ticket and queue the row again, whereas any
        // other failure keeps the ticket.
        if (restart)
            throw RestartUpload{failure.code()};
        throw;
    }
}

QCoro::Task<Transfer> TransferEngine::createUpload(Transfer t, std::shared_ptr<FilesApi> api)
{
    const AliveGuard g = guard();
    for (int i = 0; i < nameTries; ++i) {
        // Each try builds the name from the one the user gave and the count i, not from the last
        // name refused. Only a name conflict leads to the next try; other failures go to classify.
        const QString name = uniqueFileName(t.name, i);
        std::optional<UploadTicket> ticket;
        try {
            auto creating =
                api->createUpload(t.attachment, t.mime, name, t.parentId, t.sizeBytes, *t.spaceId);
            ticket = co_await std::move(creating);
        } catch (const ApiException &failure) {
            if (failure.code() == nameConflict)
                continue;
            throw;
        }
        if (!g)
            throw ApiException::canceled();
        // The row takes the name the PBX accepted, along with the chunk size and count that
        // uploadNow needs to cut the file.
        const Transfer made = t.copyWith({.chunkBytes = ticket->chunkBytes,
                                          .chunkCount = ticket->chunkCount,
                                          .name = name,
                                          .uploadId = ticket->uploadId});
        if (!replace(made)) {
            // Cancelled while the PBX made the upload: it would wait there for nothing.
            unawaited(api->cancelUpload(ticket->uploadId), ignoreTaskError);
            throw ApiException::canceled();
        }
        // The ticket is stored before the first chunk leaves, so a restart asks for it again.
        auto saving = save(made);
        co_await std::move(saving);
        co_return made;
    }
    // With status 409 classify fails the row with the name conflict instead of waiting and trying
    // the same names again.
    throw ApiException(409, nameConflict, QStringLiteral("No free name left."));
}

QCoro::Task<void> TransferEngine::finishUpload(Transfer t, FileNode node,
                                               std::shared_ptr<FilesApi> api)
{
    const AliveGuard g = guard();
    m_restarts.remove(t.id);
    const Transfer done = t.copyWith(
        {.doneBytes = t.sizeBytes, .nodeId = node.id, .status = FileTransferStatus::done});
    if (!replace(done)) {
        // Cancelled while the PBX finished it: the node the user no longer wants goes to the
        // trash, as the cancel of a finished upload does.
        try {
            auto trashing = api->trash(node.id);
            co_await std::move(trashing);
        } catch (const ApiException &) {
        }
        co_return;
    }
    // Stored as done before the clean-up below: if the app ends in between, restore finds a
    // finished folder upload and drops it with its copy rather than sending it again.
    auto saving = save(done);
    co_await std::move(saving);
    if (!g)
        co_return;
    // Folder listings load again at each revision. The bump comes before the thumbnail, so the new
    // node shows without waiting for the picture.
    m_container.read(filesRevisionProvider)->bump();
    if (t.localPath) {
        try {
            auto making = m_container.read(fileGatewayProvider)->thumbnail(*t.localPath, t.mime);
            const std::optional<QByteArray> jpeg = co_await std::move(making);
            if (jpeg) {
                auto putting = api->putThumbnail(node.id, *jpeg);
                co_await std::move(putting);
            }
        } catch (...) {
            // The node is there; a missing thumbnail only shows its icon.
        }
    }
    // An attachment stays listed and stored as done, and restore keeps it as well, until it is
    // dismissed or cancelled.
    if (!g || t.attachment)
        co_return;
    // The copy can go only now, as the thumbnail was made from it. The listed row outlives the
    // stored one by the removal delay, so the user still sees it finished.
    auto forgetting = forget(done);
    co_await std::move(forgetting);
    if (g)
        removeLater(t.id);
}

QCoro::Task<void> TransferEngine::downloadNow(Transfer t, std::shared_ptr<FilesApi> api,
                                              CancelToken cancel)
{
    const AliveGuard g = guard();
    const std::shared_ptr<FileGateway> gateway = m_container.read(fileGatewayProvider);
    const QString part = *t.localPath + partSuffix;
    auto measuring = gateway->lengthOf(part);
    // No partial file gives a negative length, which becomes 0, so the content is asked for from
    // its start.
    qint64 have = std::max<qint64>(co_await std::move(measuring), 0);
    std::optional<ApiByteStream> stream;
    bool startOver = false;
    try {
        // The tag of the earlier answer goes along with the offset, so the request names the
        // content that the partial file belongs to.
        auto opening = api->content(*t.nodeId, cancel, have, t.etag);
        stream = co_await std::move(opening);
    } catch (const ApiException &failure) {
        // A 416 says the range lies outside the content: with 500 bytes held and a content of 400,
        // the partial file is of no use and is fetched anew. With nothing held there is nothing to
        // drop, so the failure stands.
        if (failure.statusCode() != 416 || have == 0)
            throw;
        startOver = true;
    }
    // A part that does not begin where the partial file ends cannot be appended to it.
    if (stream && stream->statusCode == 206 && stream->rangeStart != have)
        startOver = true;
    if (startOver) {
        stream.reset();
        auto deleting = gateway->remove(part);
        co_await std::move(deleting);
        have = 0;
        auto opening = api->content(*t.nodeId, cancel);
        stream = co_await std::move(opening);
    }
    if (!g)
        throw ApiException::canceled();
    // Any answer but a 206 carries the content from its beginning, even when an offset was asked
    // for, so counting starts at 0 again.
    const bool partial = stream->statusCode == 206;
    qint64 done = partial ? have : 0;
    const qint64 whole = stream->totalBytes.value_or(t.sizeBytes);
    if (const auto listed = byId(t.id))
        replace(listed->copyWith(
            {.doneBytes = done, .etag = stream->etag, .status = FileTransferStatus::running}));
    // The stream moves to shared ownership, so the callback that write pulls the pieces from keeps
    // it alive.
    auto body = std::make_shared<ApiByteStream>(std::move(*stream));
    const QString id = t.id;
    auto writing = gateway->write(
        part, [body] { return body->next(); }, partial,
        [this, g, id, &done](qint64 length) {
            done += length;
            if (g)
                progress(id, done);
        });
    co_await std::move(writing);
    // Only the whole content becomes the file; a short body leaves the part for the rest.
    if (done != whole)
        throw ShortBody();
    // The target name appears only with the whole content behind it, which is what download goes
    // by when it finds the file there.
    auto renaming = gateway->rename(part, *t.localPath);
    co_await std::move(renaming);
    if (!g)
        co_return;
    // A download that need not be opened counts as opened, so it ends as done below.
    bool opened = true;
    if (t.open) {
        auto opening = gateway->open(*t.localPath, t.mime);
        opened = co_await std::move(opening);
    }
    if (!g)
        co_return;
    // The user may have cancelled while the file was being renamed or opened; then there is no row
    // to finish.
    const auto listed = byId(t.id);
    if (!listed)
        co_return;
    if (opened) {
        replace(listed->copyWith({.doneBytes = t.sizeBytes, .status = FileTransferStatus::done}));
        removeLater(t.id);
    } else {
        // The file stays: the next download of the node opens it without fetching it again.
        replace(listed->copyWith(
            {.failure = TransferFailure{cannotOpen}, .status = FileTransferStatus::failed}));
    }
}

void TransferEngine::dismiss(const QString &id)
{
    const auto t = byId(id);
    if (!t)
        return;
    remove(id);
    // Clears the stored row and the local file only. Unlike cancel, this tells the PBX nothing and
    // leaves a finished upload's node where it is.
    unawaited(forget(*t), ignoreTaskError);
}

void TransferEngine::cancel(const QString &id)
{
    const auto t = byId(id);
    if (!t)
        return;
    // The token belongs to the running transfer, so it is cancelled only when that is the one
    // meant; a queued row is simply taken out.
    if (m_runningId == id && m_cancel)
        m_cancel->cancel();
    // Once the row is gone, a run still under way sees its replace fail and undoes what the PBX
    // has made meanwhile.
    remove(id);
    unawaited(cancelNow(*t), ignoreTaskError);
}

QCoro::Task<void> TransferEngine::cancelNow(Transfer gone)
{
    const std::shared_ptr<FilesApi> api = m_container.read(filesApiProvider);
    const std::shared_ptr<FileGateway> gateway = m_container.read(fileGatewayProvider);
    // The local clean-up comes first, so the transfer does not come back after a restart even if
    // the PBX cannot be reached.
    auto forgetting = forget(gone);
    co_await std::move(forgetting);
    if (gone.uploadId && api) {
        // Each request to the PBX has its own try, so a refused one does not keep the steps after
        // it from running.
        try {
            auto dropping = api->cancelUpload(*gone.uploadId);
            co_await std::move(dropping);
        } catch (const ApiException &) {
        }
    }
    // A finished upload stays listed for a while, and an attachment for longer; cancelled then,
    // its node is moved to the trash.
    if (gone.kind == TransferKind::upload && gone.status == FileTransferStatus::done &&
        gone.nodeId && api) {
        try {
            auto trashing = api->trash(*gone.nodeId);
            co_await std::move(trashing);
        } catch (const ApiException &) {
        }
    }
    // forget has removed the file under its final name; what had arrived so far lies in the
    // partial file beside it.
    if (gone.kind == TransferKind::download && gone.localPath) {
        try {
            auto deleting = gateway->remove(*gone.localPath + partSuffix);
            co_await std::move(deleting);
        } catch (...) {
        }
    }
}

void TransferEngine::retry(const QString &id)
{
    const auto t = byId(id);
    // A row without a local path was refused before a copy was made, so there is nothing to send
    // again.
    if (!t || t->status != FileTransferStatus::failed || !t->localPath)
        return;
    m_restarts.remove(id);
    // An expired ticket is dropped so that a new upload is made. After other failures it is kept,
    // and the chunks the PBX already has are not sent again.
    const bool expired = t->failure && t->failure->code == uploadExpired;
    const Transfer queued = t->copyWith(
        {.clearFailure = true, .clearUpload = expired, .status = FileTransferStatus::queued});
    replace(queued);
    unawaited(save(queued), ignoreTaskError);
    pump();
}

// With this override in the container, whoever reads the transfer controller gets this engine.
ProviderOverride transfersOfFileSpaces()
{
    return transferControllerProvider.overrideWith(
        [](Ref &ref) -> std::unique_ptr<TransferController> {
            return std::make_unique<TransferEngine>(ref.container());
        });
}

const Provider<RandomBelow> transferRandomProvider([](Ref &) -> RandomBelow {
    // The result runs from 0 up to but not including the bound, which must be above 0;
    // transferBackoffDelay passes at least 800.
    return [](qint64 bound) { return QRandomGenerator::global()->bounded(bound); };
});

} // namespace halvestra
