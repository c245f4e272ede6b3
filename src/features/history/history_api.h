#pragma once

#include "features/history/history_call.h"
#include "platform/api/query_map.h"
#include "runtime/async/cancel_token.h"
#include "runtime/clock/chat_time.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>

namespace halvestra {

class ApiClient;

// The PBX's call history of the signed-in number, a page at a time. Users make one over the
// current signed-in client when they need it; it keeps no state of its own.
class HistoryApi
{
public:
    static constexpr int pageSize = 25;

    // Requests still running when the token is cancelled are aborted (ApiException::canceled).
    explicit HistoryApi(std::shared_ptr<ApiClient> client,
                        std::optional<CancelToken> cancelToken = std::nullopt);

    // Page `number` (from 1) of the whole history.
    QCoro::Task<HistoryPage> page(int number) const;
    // Page `number` of the calls with any of the numbers, only those since `from` when given.
    QCoro::Task<HistoryPage> withCounterparts(QStringList numbers,
                                              std::optional<ChatTime> from = std::nullopt,
                                              int number = 1) const;
    // The calls request with a query of the caller's own ("page", "pageSize", ...).
    QCoro::Task<HistoryPage> query(QueryMap parameters) const;

    // The query of one page of the whole history.
    static QueryMap pageQuery(int number);

private:
    std::shared_ptr<ApiClient> m_client;
    std::optional<CancelToken> m_cancelToken;
};

} // namespace halvestra
