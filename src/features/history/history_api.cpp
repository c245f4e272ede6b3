/*
 * Fetches pages of the call history from the PBX. page and withCounterparts both start from
 * pageQuery and go through query, the one place that sends the request and names
 * HistoryPage::fromJson as its parser. Nothing is caught here, so a failure reaches whoever awaits
 * the task.
 */
#include "features/history/history_api.h"

#include "platform/api/api_client.h"

namespace halvestra {

HistoryApi::HistoryApi(std::shared_ptr<ApiClient> client, std::optional<CancelToken> cancelToken)
    : m_client(std::move(client))
    , m_cancelToken(std::move(cancelToken))
{}

QueryMap HistoryApi::pageQuery(int number)
{
    QueryMap query;
    query.insert(QStringLiteral("page"), QString::number(number));
    query.insert(QStringLiteral("pageSize"), QString::number(pageSize));
    return query;
}

QCoro::Task<HistoryPage> HistoryApi::page(int number) const
{
    auto request = query(pageQuery(number));
    co_return co_await std::move(request);
}

QCoro::Task<HistoryPage>
HistoryApi::withCounterparts(QStringList numbers, std::optional<ChatTime> from, int number) const
{
    QueryMap q = pageQuery(number);
    q.insert(QStringLiteral("counterpart"), numbers);
    // Without a start time the key is left out altogether, not sent empty.
    if (from)
        q.insert(QStringLiteral("from"), from->toWire());
    auto request = query(std::move(q));
    co_return co_await std::move(request);
}

QCoro::Task<HistoryPage> HistoryApi::query(QueryMap parameters) const
{
    // The copy lives in the coroutine's frame and keeps the client alive across the await, even if
    // this object is gone by then.
    const std::shared_ptr<ApiClient> client = m_client;
    auto request = client->get(QStringLiteral("/v1/mobile/calls"), &HistoryPage::fromJson,
                               std::move(parameters), m_cancelToken);
    co_return co_await std::move(request);
}

} // namespace halvestra
