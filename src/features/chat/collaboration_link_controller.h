#pragma once

#include "features/chat/collaboration_link.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "platform/session/stored_session.h"
#include "runtime/clock/app_clock.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace halvestra {

// What the link is decided for: the signed-in session and the pin and public host of its trust.
// The link is decided anew when any of them changes.
struct CollaborationLinkSession
{
    std::shared_ptr<const StoredSession> session;
    std::optional<QString> pin;
    std::optional<QString> publicHost;
    bool operator==(const CollaborationLinkSession &) const = default;
};

// Decides, for the signed-in session, whether chat and files may talk to the PBX now and over
// which client: the signed-in client for an https address with a public host, else a client
// pinned to the PBX's own authority (stored, or learned from the PBX on first use). Undecided
// links are retried every 15 s in the foreground and on every foreground, resume or network
// return; an unavailable link only on those triggers.
class CollaborationLinkController : public StateController<CollaborationLink>
{
    Q_OBJECT
public:
    CollaborationLinkController(ProviderContainer &container,
                                std::optional<CollaborationLinkSession> session);
    ~CollaborationLinkController() override;

    // A collaboration request was refused for transport reasons; only a ready link changes.
    void reportRefused(const ApiException &error);
    // On disposal: the retry timer and every trigger of this session stop.
    void stop();

private:
    void retry();
    void resolve();
    QCoro::Task<void> resolveSteps();
    void scheduleRetry();
    bool inForeground() const;

    ProviderContainer &m_container;
    std::optional<CollaborationLinkSession> m_session;
    bool m_deciding = false;
    AppTimer m_retryTimer;
    std::optional<AppLifecycleState> m_lifecycleState;
    std::shared_ptr<AppLifecycle> m_lifecycle;
};

extern const Provider<std::optional<CollaborationLinkSession>> collaborationLinkSessionProvider;
extern const ControllerProvider<CollaborationLinkController> collaborationLinkProvider;
// The client of a ready link, else none; chat and files requests go over it.
extern const Provider<std::shared_ptr<ApiClient>> collaborationClientProvider;
extern const Provider<std::chrono::milliseconds> collaborationLinkRetryDelayProvider;
// Whether the collaboration client may use plain HTTP; it follows plainHttpAllowedProvider.
extern const Provider<bool> plainCollaborationAllowedProvider;

} // namespace halvestra
