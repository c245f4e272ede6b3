#pragma once

#include "features/chat/collaboration_status.h"
#include "runtime/clock/app_clock.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace halvestra {

struct CollaborationState
{
    // None until known, and when the PBX has no collaboration for this user.
    std::optional<CollaborationStatus> status;
    qint64 acceptedNoticeVersion = 0;
    bool operator==(const CollaborationState &) const = default;
};

// The PBX's collaboration status and the notice version the user accepted. While signed in and
// in the foreground it fetches the status when the app comes to the front, every 60 s, on every
// network return and when asked; the last status and the accepted version are cached and read
// back once per run.
class CollaborationController : public StateController<CollaborationState>
{
    Q_OBJECT
public:
    explicit CollaborationController(ProviderContainer &container);
    ~CollaborationController() override;

    // Fetches the status now over the signed-in client. A 404 clears it; other API failures
    // keep it; anything else passes on.
    QCoro::Task<void> refresh();
    // The user accepted the current notice.
    void acceptNotice();

private:
    // A new session (or none): everything of the previous one stops.
    void rebuild(const std::optional<QString> &session);
    QCoro::Task<void> wake();
    QCoro::Task<void> restore();
    void remember(const CollaborationStatus &status);
    bool inForeground() const;

    ProviderContainer &m_container;
    bool m_restored = false;
    AppTimer m_poll;
    QList<QMetaObject::Connection> m_triggers;
};

extern const ControllerProvider<CollaborationController> collaborationProvider;

} // namespace halvestra
