#pragma once

#include "features/contacts/colleague_presence_state.h"
#include "runtime/clock/app_clock.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>

namespace halvestra {

// Keeps the colleagues' presence live while somebody is signed in: a conditional poll every
// 17 seconds and on every return to the foreground, and the "presence" events of the chat
// stream applied between two snapshots.
class ColleaguePresenceController : public StateController<ColleaguePresenceState>
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds pollInterval{17};

    explicit ColleaguePresenceController(ProviderContainer &container);

    // One conditional poll. API failures keep the last state; a snapshot that lacks a required
    // key throws FormatException and also keeps it.
    QCoro::Task<void> load();
    // The data text of one "presence" event of the chat stream.
    void receivedFrame(const QString &data);

    // Polling for a signed-in session: the timer, the foreground listener and a first poll.
    void startPolling(Ref &ref);
    void stopPolling() { m_timer.cancel(); }
    // A poll is in flight.
    bool polling() const { return m_loading; }

private:
    void loadInBackground();

    ProviderContainer &m_container;
    AppTimer m_timer;
    bool m_loading = false;
};

extern const ControllerProvider<ColleaguePresenceController> colleaguePresenceProvider;

} // namespace halvestra
