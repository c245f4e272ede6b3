/*
 * Wraps the voicemail calls of the PBX as coroutines over the signed-in client. Each call copies
 * the client pointer into its own frame, starts the request and waits for it there, so neither the
 * client nor the arguments depend on the caller's objects.
 */
#include "features/voicemail/voicemail_api.h"

#include "platform/api/api_client.h"
#include "platform/api/path_segment.h"
#include "runtime/json/json_fields.h"

namespace halvestra {

namespace {

VoicemailList readList(const QJsonValue &body)
{
    return VoicemailList::fromJson(body);
}

// The body must be a JSON object before the message reader sees it.
VoicemailMessage readMessage(const QJsonValue &body)
{
    return VoicemailMessage::fromJson(requireJsonObject(body));
}

void ignoreBody(const QJsonValue &) {}

} // namespace

VoicemailApi::VoicemailApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{}

QString VoicemailApi::messagePath(const QString &messageId)
{
    return QStringLiteral("/v1/mobile/voicemail/") + pathSegment(messageId);
}

QCoro::Task<VoicemailList> VoicemailApi::list() const
{
    // The client is held by the frame: this object may be a temporary of the caller.
    const std::shared_ptr<ApiClient> client = m_client;
    auto request = client->get(QStringLiteral("/v1/mobile/voicemail"), &readList);
    co_return co_await std::move(request);
}

// The id is taken by value so that the coroutine owns its copy across the wait.
QCoro::Task<QByteArray> VoicemailApi::audio(QString messageId) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    auto request = client->getBytes(messagePath(messageId) + QStringLiteral("/audio"));
    co_return co_await std::move(request);
}

QCoro::Task<VoicemailMessage> VoicemailApi::setHeard(QString messageId, bool heard) const
{
    // The new state is carried by the path alone, and the answer is the updated message.
    const QString path =
        messagePath(messageId) + (heard ? QStringLiteral("/heard") : QStringLiteral("/unheard"));
    const std::shared_ptr<ApiClient> client = m_client;
    auto request = client->patch(path, &readMessage);
    co_return co_await std::move(request);
}

QCoro::Task<void> VoicemailApi::remove(QString messageId) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    // The answer's content is dropped; completion without an exception is the only sign of
    // success.
    auto request = client->del(messagePath(messageId), &ignoreBody);
    co_await std::move(request);
}

} // namespace halvestra
