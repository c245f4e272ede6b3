/*
 * Loads the desktop preferences from the secure store shortly after construction and writes each
 * later change back as one text. The queued restore lets applyStored do the reading, then marks
 * itself as ended whatever the outcome, which releases those waiting in restored. Reading and
 * changing share m_edited: update sets it before its write, and applyStored looks at it after its
 * wait, so a slow read cannot undo a change.
 */
#include "features/desktop/desktop_preferences_controller.h"

#include "runtime/async/signal_wait.h"
#include "runtime/async/unawaited.h"
#include "runtime/format_exception.h"
#include "runtime/storage/pending_writes.h"
#include "runtime/storage/secure_key_value_storage.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

namespace halvestra {

Q_LOGGING_CATEGORY(desktopPreferencesLog, "halvestra.desktop.preferences")

DesktopPreferencesController::DesktopPreferencesController(
    std::shared_ptr<SecureKeyValueStorage> storage, std::shared_ptr<PendingWrites> writes)
    : m_storage(std::move(storage))
    , m_writes(std::move(writes))
{
    // The first frame always sees the defaults; the stored value follows.
    QTimer::singleShot(0, this, [this] { unawaited(restore(), ignoreTaskError); });
}

QCoro::Task<void> DesktopPreferencesController::restored(std::chrono::milliseconds timeout)
{
    // Checked first because the signal has already gone by once the restore has ended, and a wait
    // begun after it would run to the timeout.
    if (m_restored)
        co_return;
    co_await waitForSignal(this, &DesktopPreferencesController::restoreFinished, timeout);
}

QCoro::Task<void> DesktopPreferencesController::restore()
{
    // The controller can be destroyed during the wait; the pointer then reads null and the members
    // below stay untouched.
    const QPointer<DesktopPreferencesController> self(this);
    auto applying = applyStored();
    try {
        co_await std::move(applying);
    } catch (const std::exception &error) {
        // Whatever went wrong, the defaults stay; those waiting for the restore go on.
        qCWarning(desktopPreferencesLog, "restoring the preferences failed (%s); the defaults stay",
                  error.what());
    }
    if (!self)
        co_return;
    m_restored = true;
    Q_EMIT restoreFinished();
}

QCoro::Task<void> DesktopPreferencesController::applyStored()
{
    const AliveGuard g = guard();
    // Held in the coroutine frame so the store outlives the read even when the controller does
    // not.
    const auto storage = m_storage;
    std::optional<QString> stored;
    auto read = storage->read(QString::fromLatin1(desktopPreferencesKey));
    try {
        stored = co_await std::move(read);
    } catch (const std::exception &error) {
        qCWarning(desktopPreferencesLog,
                  "the stored preferences could not be read (%s); the defaults stay", error.what());
        // Leaves without touching a member, since the guard has not been consulted yet.
        co_return;
    }
    // The user's change made meanwhile wins and is written over the stored value.
    if (!g || !stored || m_edited)
        co_return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // The defaults stay until the next change overwrites the text.
        qCWarning(desktopPreferencesLog, "the stored preferences are not a JSON object; the "
                                         "defaults stay");
        co_return;
    }
    try {
        // fromJson throws before setState is entered, so a wrongly typed value leaves the state as
        // it was rather than partly replaced.
        setState(DesktopPreferences::fromJson(document.object()));
    } catch (const FormatException &format) {
        qCWarning(desktopPreferencesLog,
                  "the stored preferences hold a value of the wrong type "
                  "(%s); the defaults stay",
                  qPrintable(format.message()));
    }
}

QCoro::Task<void> DesktopPreferencesController::update(Change change)
{
    // Raised before the write is awaited, so a read still under way finds it set and drops its
    // result.
    m_edited = true;
    setState(change(state()));
    const QString text = QString::fromUtf8(state().toJson().toJson());
    const auto storage = m_storage;
    // Counted until the write lands, so quitting waits for it.
    PendingWrites::Ticket ticket = m_writes ? m_writes->begin() : PendingWrites::Ticket();
    auto write = storage->write(QString::fromLatin1(desktopPreferencesKey), text);
    try {
        // No member is used from here on, so the controller may be gone when the write ends.
        co_await std::move(write);
    } catch (const std::exception &) {
        // The change holds for this run only.
    }
}

QCoro::Task<void> DesktopPreferencesController::quietUntil(std::optional<QDateTime> until)
{
    // Replaces one field in a copy of the current preferences, so the others are written back as
    // they are. Going through update also marks the preferences as edited, which keeps a pending
    // restore from bringing back an older end.
    const Change setEnd = [until](DesktopPreferences p) {
        p.doNotDisturbUntil = until;
        return p;
    };
    auto change = update(setEnd);
    co_await std::move(change);
}

const ControllerProvider<DesktopPreferencesController> desktopPreferencesProvider(
    [](Ref &ref) {
        return std::make_unique<DesktopPreferencesController>(
            ref.read(secureKeyValueStorageProvider), ref.read(pendingWritesProvider));
    },
    {false, "desktopPreferencesProvider"});

const Provider<DesktopClock> desktopClockProvider(
    [](Ref &) -> DesktopClock { return [] { return QDateTime::currentDateTime(); }; },
    {false, "desktopClockProvider"});

} // namespace halvestra
