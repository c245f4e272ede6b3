/*
 * Shows chat messages as desktop notices and turns an event on such a notice into a request to
 * open its conversation. showMessage records the conversation under the notice id, and
 * onNoticeEvent looks the id up again. Quiet hours and sound are decided through two functions
 * that read the preferences at each message. The override at the end chooses between this gateway
 * and the native one by platform.
 */
#include "features/desktop/desktop_chat_push_gateway.h"

#include "features/desktop/desktop_preferences_controller.h"
#include "features/desktop/desktop_system.h"
#include "runtime/platform_capabilities.h"

namespace halvestra {

DesktopChatPushGateway::DesktopChatPushGateway(std::shared_ptr<DesktopSystem> system,
                                               std::function<bool()> quietNow,
                                               std::function<bool()> chatSound, QObject *parent)
    : ChatPushGateway(parent)
    , m_system(std::move(system))
    , m_quietNow(std::move(quietNow))
    , m_chatSound(std::move(chatSound))
{
    // The system must not be null here. With this object as the receiver, Qt drops the connection
    // when the gateway is destroyed.
    connect(m_system.get(), &DesktopSystem::noticeEvent, this,
            &DesktopChatPushGateway::onNoticeEvent);
}

QString DesktopChatPushGateway::noticeId(const QString &conversationId)
{
    return QStringLiteral("chat-") + conversationId;
}

QCoro::Task<bool> DesktopChatPushGateway::requestPermission()
{
    // The local copy lives in the coroutine frame, so the system outlasts the await even if the
    // gateway is destroyed meanwhile.
    const auto system = m_system;
    auto prepare = system->prepareNotices();
    co_return co_await std::move(prepare);
}

QCoro::Task<std::optional<ChatOpenRequest>> DesktopChatPushGateway::takeOpenRequest()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DesktopChatPushGateway::token()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DesktopChatPushGateway::pushKey()
{
    co_return std::nullopt;
}

QCoro::Task<void> DesktopChatPushGateway::setActiveConversation()
{
    co_return;
}

QCoro::Task<void> DesktopChatPushGateway::showMessage(QString body, QString conversationId,
                                                      QString title)
{
    // Quiet hours drop the notice for good: it is not delivered later.
    if (m_quietNow())
        co_return;
    DesktopNotice notice;
    notice.id = noticeId(conversationId);
    notice.kind = DesktopNoticeKind::message;
    notice.title = title;
    notice.body = body;
    notice.silent = !m_chatSound();
    // Recorded before posting, so an event that arrives while the post is still awaited finds its
    // conversation. A later message in the same conversation overwrites the same key, so the map
    // grows with conversations, not messages.
    m_conversationOfNotice.insert(notice.id, conversationId);
    const auto system = m_system;
    auto post = system->showNotice(notice);
    co_await std::move(post);
}

void DesktopChatPushGateway::onNoticeEvent(const DesktopNoticeEvent &event)
{
    // Call notices and others' notices are not ours.
    const auto it = m_conversationOfNotice.constFind(event.id);
    if (it != m_conversationOfNotice.cend())
        Q_EMIT openRequested(ChatOpenRequest{*it});
}

std::shared_ptr<DesktopChatPushGateway> makeDesktopChatPushGateway(Ref &ref)
{
    // The functions below keep this plain pointer, so the container must outlive every call to
    // showMessage.
    ProviderContainer *container = &ref.container();
    const auto quietNow = [container] {
        const DesktopClock clock = container->read(desktopClockProvider);
        // Read at the moment of the message instead of watched, so changing a preference does not
        // replace the gateway and lose its record of posted notices.
        return container->read(desktopPreferencesProvider)->state().quietAt(clock());
    };
    const auto chatSound = [container] {
        return container->read(desktopPreferencesProvider)->state().chatSound;
    };
    return std::make_shared<DesktopChatPushGateway>(ref.watch(desktopSystemProvider), quietNow,
                                                    chatSound);
}

ProviderOverride chatPushGatewayOfThisSystem()
{
    // The return type is spelled out because the two branches return pointers to different
    // classes.
    return chatPushGatewayProvider.overrideWith([](Ref &ref) -> std::shared_ptr<ChatPushGateway> {
        if (ref.watch(platformCapabilitiesProvider).isDesktop())
            return makeDesktopChatPushGateway(ref);
        return std::make_shared<NativeChatPushGateway>();
    });
}

} // namespace halvestra
