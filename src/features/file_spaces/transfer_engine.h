#pragma once

#include "features/chat/sync/chat_backoff.h"
#include "features/files/transfer_controller.h"
#include "runtime/async/cancel_token.h"
#include "runtime/clock/app_clock.h"

#include <QHash>
#include <QList>
#include <QMetaObject>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace halvestra {

class FilesApi;

// The wait before retry n of a transfer that met passing trouble: c = 2, 4, 8, 16 and then 30
// for n = 0, 1, 2, 3 and more; c x 800 ms plus a random part below c x 400 ms.
std::chrono::milliseconds transferBackoffDelay(int attempt, const RandomBelow &random);

// The transfer queue of the app. One transfer runs at a time: uploads in the PBX's chunks,
// stored as rows of the collaboration cache before their first chunk leaves, so they go on
// from the chunks the PBX holds after a cut or a restart; downloads into a partial file that a
// later request continues with a range. Nothing starts while the call screen shows or the app
// is in the background; passing trouble waits with a random back-off, and a network return,
// the foreground or the end of a call tries again at once.
//
// The engine lives as long as its container; it sets itself up anew whenever the session, the
// files switch or the collaboration link changes, and then reads the stored uploads back.
class TransferEngine final : public TransferController
{
    Q_OBJECT
public:
    // Restarts of one upload in a row (its server upload lost, expired or refused at the end)
    // after which it fails with the PBX's code instead of starting once more.
    static constexpr int restartLimit = 3;

    explicit TransferEngine(ProviderContainer &container);
    ~TransferEngine() override;

    QCoro::Task<std::optional<Transfer>> upload(PickedFile file, FileSpace space, bool attachment,
                                                std::optional<QString> parentId) override;
    QCoro::Task<void> download(NodeRef node, bool open, qint64 version) override;
    void dismiss(const QString &id) override;
    void cancel(const QString &id) override;
    void retry(const QString &id) override;

private:
    void rebuild();
    void tearDown();
    QCoro::Task<void> restore(quint64 setup);
    void pump();
    QCoro::Task<void> runOne(Transfer taken, std::shared_ptr<FilesApi> api, CancelToken cancel);
    QCoro::Task<void> uploadNow(Transfer t, std::shared_ptr<FilesApi> api, CancelToken cancel);
    QCoro::Task<Transfer> createUpload(Transfer t, std::shared_ptr<FilesApi> api);
    // The whole copy's digest sent to finish the server upload; the node it made.
    QCoro::Task<FileNode> complete(Transfer t, std::shared_ptr<FilesApi> api, bool askedAgain);
    QCoro::Task<void> finishUpload(Transfer t, FileNode node, std::shared_ptr<FilesApi> api);
    QCoro::Task<void> downloadNow(Transfer t, std::shared_ptr<FilesApi> api, CancelToken cancel);
    QCoro::Task<void> cancelNow(Transfer gone);

    void restartUpload(const QString &id, const QString &code);
    void failWith(const QString &id, TransferFailure failure);
    void classify(const QString &id, const std::exception_ptr &error);
    void waitForNetwork(const QString &id);
    void tryAgain();
    void wake();
    void setCallActive(bool active);
    bool inForeground() const;
    void progress(const QString &id, qint64 bytes);
    void removeLater(const QString &id);

    void append(const Transfer &t);
    // Replaces the listed transfer of that id; false when it is gone.
    bool replace(const Transfer &t);
    void remove(const QString &id);
    QCoro::Task<void> save(Transfer t);
    QCoro::Task<void> forget(Transfer t);

    ProviderContainer &m_container;
    // Counts the set-ups: work of an earlier one finds its transfers by id or nothing.
    quint64 m_setup = 0;
    bool m_active = false;
    bool m_busy = false;
    std::optional<QString> m_runningId;
    std::optional<CancelToken> m_cancel;
    bool m_callActive = false;
    int m_attempt = 0;
    AppTimer m_retry;
    std::map<quint64, AppTimer> m_removals;
    quint64 m_nextRemoval = 0;
    std::optional<std::chrono::milliseconds> m_lastProgress;
    QHash<QString, int> m_restarts;
    QList<QMetaObject::Connection> m_triggers;
};

// The engine as the transfer queue of the app's container.
ProviderOverride transfersOfFileSpaces();

// The random source of the back-off; tests pin it.
extern const Provider<RandomBelow> transferRandomProvider;

} // namespace halvestra
