/*
 * Connects the push gateway with navigation, the app's state and the push registration. An open
 * request, whether signalled or fetched at the start, is parked in one slot and turned into a
 * route once the collaboration status is known. Activation asks for permission, and from then on
 * token changes and a ready link start a registration sync. The slow steps are coroutines started
 * without waiting; they hold their own gateway pointer, and those that touch the controller after
 * a wait check a guard first.
 */
#include "features/chat/chat_notifications_controller.h"

#include "features/chat/active_conversation.h"
#include "features/chat/chat_push_registration.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "platform/foreground/app_foreground.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

namespace halvestra {

ChatNotificationsController::ChatNotificationsController(ProviderContainer &container)
    : m_container(container)
{}

ChatNotificationsController::~ChatNotificationsController() = default;

void ChatNotificationsController::begin(std::shared_ptr<ChatPushGateway> gateway)
{
    // Stored before the availability check, because activate() tests only whether there is a
    // gateway.
    m_gateway = std::move(gateway);
    if (!m_gateway->isAvailable())
        return;
    connect(m_gateway.get(), &ChatPushGateway::openRequested, this,
            &ChatNotificationsController::open);
    // A token that changes before activation needs no sync here: activate() starts one itself once
    // permission is granted.
    connect(m_gateway.get(), &ChatPushGateway::tokenChanged, this, [this] {
        if (m_activated)
            syncInBackground();
    });
    // Releases a request that came before the status was known; flush() does nothing when none is
    // waiting.
    m_container.select(
        this, collaborationProvider,
        [](const CollaborationState &state) { return state.status.has_value(); },
        [this](bool known) {
            if (known)
                flush();
        });
    // sync() gives up without a client, so a link that becomes ready later has to start it again.
    m_container.select(
        this, collaborationLinkProvider,
        [](const CollaborationLink &link) { return std::holds_alternative<LinkReady>(link); },
        [this](bool ready) {
            if (ready && m_activated)
                syncInBackground();
        });
    const auto publish = [this] {
        if (isAlive())
            unawaited(publishActive(), ignoreTaskError);
    };
    m_container.watch(this, activeConversationProvider,
                      [publish](const std::optional<QString> &) { publish(); });
    m_container.watch(this, appForegroundProvider, [publish](bool) { publish(); });
    // Fetches a request the gateway may already hold. The signal is connected by now, so one that
    // comes during the fetch still arrives.
    unawaited(takePending(), ignoreTaskError);
}

void ChatNotificationsController::open(const ChatOpenRequest &request)
{
    // There is one slot: a second request that comes while the first still waits replaces it, and
    // only the later conversation opens.
    m_pending = request;
    flush();
}

void ChatNotificationsController::flush()
{
    if (!m_pending || !isAlive() || !m_container.read(collaborationProvider)->state().status)
        return;
    const QString location = Routes::conversation(m_pending->conversationId);
    // Emptied before navigating, so a flush() set off by the route change finds nothing and cannot
    // open the same conversation twice.
    m_pending.reset();
    m_container.read(routeRequestsProvider)->go(location);
}

QCoro::Task<void> ChatNotificationsController::takePending()
{
    // The controller may be gone when the gateway answers; open() writes to members, so it runs
    // only while the guard holds.
    const AliveGuard g = guard();
    const std::shared_ptr<ChatPushGateway> gateway = m_gateway;
    std::optional<ChatOpenRequest> request;
    auto taking = gateway->takeOpenRequest();
    try {
        request = co_await std::move(taking);
    } catch (...) {
        // A failed fetch counts as no request.
        co_return;
    }
    if (request && g)
        open(*request);
}

QCoro::Task<void> ChatNotificationsController::publishActive()
{
    const std::shared_ptr<ChatPushGateway> gateway = m_gateway;
    auto telling = gateway->setActiveConversation();
    try {
        co_await std::move(telling);
    } catch (...) {
        // The gateway decides nothing on it here.
    }
}

QCoro::Task<void> ChatNotificationsController::activate()
{
    if (m_activated || !m_gateway)
        co_return;
    // Set before the first wait, so a second call made while the permission question is open
    // returns at once. It stays set after a refusal or failure, so this controller does not ask
    // again.
    m_activated = true;
    const AliveGuard g = guard();
    const std::shared_ptr<ChatPushGateway> gateway = m_gateway;
    bool granted = false;
    auto asking = gateway->requestPermission();
    try {
        granted = co_await std::move(asking);
    } catch (...) {
        co_return;
    }
    if (granted && g)
        syncInBackground();
}

void ChatNotificationsController::syncInBackground()
{
    unawaited(sync(), ignoreTaskError);
}

QCoro::Task<void> ChatNotificationsController::sync()
{
    const auto client = m_container.read(collaborationClientProvider);
    if (!client)
        co_return;
    const auto registration = m_container.read(chatPushRegistrationProvider);
    auto syncing = registration->sync(client);
    // No member is used after this wait, which is why no guard is taken here.
    co_await std::move(syncing);
}

const ControllerProvider<ChatNotificationsController> chatNotificationsProvider(
    [](Ref &ref) {
        auto controller = std::make_unique<ChatNotificationsController>(ref.container());
        controller->begin(ref.watch(chatPushGatewayProvider));
        return controller;
    },
    {false, "chatNotificationsProvider"});

} // namespace halvestra
