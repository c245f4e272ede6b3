/*
 * Posts the two Call-IDs to the PBX and hands parseCallMergeResult to the client as the reader for
 * the reply.
 */
#include "features/phone/call_merge_api.h"

#include "platform/api/api_client.h"
#include "runtime/format_exception.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

namespace halvestra {

CallMergeResult parseCallMergeResult(const QJsonValue &json)
{
    if (!json.isObject())
        throw FormatException(QStringLiteral("Expected a JSON object."));
    const QJsonValue code = json.toObject().value(QStringLiteral("adHocCode"));
    // A missing or null code is a valid reply and leaves adHocCode empty; other values must pass
    // the check below.
    if (code.isUndefined() || code.isNull())
        return {};
    // Anchored at both ends: "$" alone would also let a trailing newline through.
    static const QRegularExpression sixDigits(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{6}")));
    // A JSON number such as 123456 is refused too, since a number could not keep the leading zeros
    // of a code like "004217".
    if (!code.isString() || !sixDigits.match(code.toString()).hasMatch())
        throw FormatException(QStringLiteral("Expected a six digit room code."));
    return {code.toString()};
}

CallMergeApi::CallMergeApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<CallMergeResult> CallMergeApi::merge(QString heldCallId, QString addedCallId) const
{
    // The copy keeps the client alive until the reply arrives, even if this object is destroyed
    // first.
    const std::shared_ptr<ApiClient> client = m_client;
    OrderedJsonObject body;
    body.insert(QStringLiteral("heldCallId"), heldCallId);
    body.insert(QStringLiteral("addedCallId"), addedCallId);
    auto request =
        client->post(QStringLiteral("/v1/mobile/calls/merge"), &parseCallMergeResult, body);
    co_return co_await std::move(request);
}

} // namespace halvestra
