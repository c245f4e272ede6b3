#pragma once

#include "features/desktop/desktop_preferences.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QLoggingCategory>

#include <chrono>
#include <functional>
#include <memory>

namespace halvestra {

class PendingWrites;
class SecureKeyValueStorage;

// The secure-store key of the preferences, one JSON text.
inline constexpr auto desktopPreferencesKey = "halvestra.desktop.preferences";

// How long a decision that must follow the user's stored choice (a close request, an arriving
// call) waits for it. The store is local and answers in milliseconds; one that does not answer
// in this time leaves the decision to the preferences in force, and that is logged.
inline constexpr std::chrono::milliseconds storedPreferencesWait{5000};

Q_DECLARE_LOGGING_CATEGORY(desktopPreferencesLog)

// Holds the desktop preferences: the defaults at once, the stored value as soon as it is read,
// and every change written back whole. A change made before the stored value arrives wins.
class DesktopPreferencesController : public StateController<DesktopPreferences>
{
    Q_OBJECT
public:
    using Change = std::function<DesktopPreferences(const DesktopPreferences &)>;

    // Schedules the restore for the next turn of the event loop.
    DesktopPreferencesController(std::shared_ptr<SecureKeyValueStorage> storage,
                                 std::shared_ptr<PendingWrites> writes);

    // Applies the change at once; resolves when it has been written (or the write failed,
    // which leaves the change in force for this run).
    QCoro::Task<void> update(Change change);
    // Sets the end of quiet hours; none turns them off.
    QCoro::Task<void> quietUntil(std::optional<QDateTime> until);

    bool edited() const { return m_edited; }
    // The restore has ended: what is in force is the stored value, the user's change or, when
    // nothing usable was stored, the defaults.
    bool isRestored() const { return m_restored; }
    // Resolves once the restore has ended (the stored value applied, or nothing usable found),
    // at once when it already has; or when `timeout` passes first.
    QCoro::Task<void> restored(std::chrono::milliseconds timeout);

Q_SIGNALS:
    void restoreFinished();

private:
    QCoro::Task<void> restore();
    QCoro::Task<void> applyStored();

    std::shared_ptr<SecureKeyValueStorage> m_storage;
    std::shared_ptr<PendingWrites> m_writes;
    bool m_edited = false;
    bool m_restored = false;
};

extern const ControllerProvider<DesktopPreferencesController> desktopPreferencesProvider;

// The current local time; every quiet-hours decision takes it from here.
using DesktopClock = std::function<QDateTime()>;
extern const Provider<DesktopClock> desktopClockProvider;

} // namespace halvestra
