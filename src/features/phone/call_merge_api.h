#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QJsonValue;

namespace halvestra {

class ApiClient;

struct CallMergeResult
{
    // The six-digit code of the ad-hoc room the PBX merged the calls into, if it made one.
    std::optional<QString> adHocCode;

    bool operator==(const CallMergeResult &) const = default;
};

// Reads the merge reply; throws FormatException when it has the wrong form.
CallMergeResult parseCallMergeResult(const QJsonValue &json);

// Asks the PBX to merge two calls into an ad-hoc conference room.
class CallMergeApi
{
public:
    explicit CallMergeApi(std::shared_ptr<ApiClient> client);

    // POST "/v1/mobile/calls/merge" with the wire Call-IDs of the held call and the added leg.
    QCoro::Task<CallMergeResult> merge(QString heldCallId, QString addedCallId) const;

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace halvestra
