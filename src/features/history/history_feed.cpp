/*
 * Keeps the loaded history pages as one list of calls and refreshes them from the PBX. reload
 * starts load and doesn't wait; load requests the pages together, collects every answer, and then
 * either marks the state as failed or lets received replace the list. A failure leaves the calls
 * already loaded in place. Loads may overlap, and the last to finish sets the state.
 */
#include "features/history/history_feed.h"

#include "features/auth/auth_controller.h"
#include "features/history/history_api.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"
#include "runtime/providers/provider_container.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace halvestra {

int HistoryFeedState::missed() const
{
    // No list at all means nothing has been loaded yet, which counts as 0 here.
    if (!calls)
        return 0;
    return int(std::count_if(calls->cbegin(), calls->cend(),
                             [](const HistoryCall &call) { return call.missed(); }));
}

HistoryFeed::HistoryFeed(ProviderContainer &container, QObject *parent)
    : StateController<HistoryFeedState>(HistoryFeedState{}, parent)
    , m_container(container)
{}

HistoryFeed::~HistoryFeed()
{
    // The token is shared with every load's HistoryApi, so requests still running are aborted.
    m_cancel.cancel();
}

void HistoryFeed::reload(std::optional<int> pageCount)
{
    // Errors that load rethrows are dropped here; only a caller that awaits load itself sees them.
    unawaited(load(pageCount), ignoreTaskError);
}

QCoro::Task<void> HistoryFeed::load(std::optional<int> pageCount)
{
    const std::shared_ptr<ApiClient> client = m_container.read(authenticatedClientProvider);
    // With nobody signed in the state stays as it was and no failure is shown.
    if (!client)
        co_return;
    // Taken before the first await, since the controller may be destroyed while the answers are on
    // their way.
    const AliveGuard g = guard();
    // Without an argument the load covers as many pages as are held now, so a refresh doesn't
    // shrink the list.
    const int count = pageCount.value_or(state().pages);
    const HistoryApi api(client, m_cancel);

    // Every page is requested before the first answer is awaited, so they travel together.
    std::vector<QCoro::Task<HistoryPage>> requests;
    requests.reserve(size_t(count));
    for (int page = 1; page <= count; ++page)
        requests.push_back(api.query(HistoryApi::pageQuery(page)));

    std::vector<HistoryPage> pages;
    std::optional<ApiException> failure;
    std::exception_ptr other;
    for (size_t i = 0; i < requests.size(); ++i) {
        // Each answer is awaited, a failed one too, so no request outlives this load.
        try {
            pages.push_back(co_await std::move(requests[i]));
        } catch (const ApiException &error) {
            if (!failure)
                failure = error;
        } catch (...) {
            if (!other)
                other = std::current_exception();
        }
    }
    // Must come before anything that touches the state, and before the rethrow, so a load that
    // outlived its controller ends quietly.
    if (!g)
        co_return;
    // An error other than ApiException takes precedence and leaves the state untouched.
    if (other)
        std::rethrow_exception(other);
    // Read again after the awaits, so changes made meanwhile aren't overwritten with old values.
    HistoryFeedState next = state();
    // One failed page discards the others of this load: with page 2 of 3 missing, the joined list
    // would have a gap.
    if (failure) {
        next.failed = true;
        // Status code 0 marks the feed offline; an HTTP error such as 503 shows that a server did
        // answer.
        next.offline = failure->statusCode() == 0;
        setState(std::move(next));
        co_return;
    }
    received(pages, count);
}

void HistoryFeed::received(const std::vector<HistoryPage> &pages, int pageCount)
{
    // A load of zero pages ends here, as front() below needs at least one.
    if (pages.empty())
        return;
    HistoryFeedState next = state();
    QList<HistoryCall> calls;
    for (const HistoryPage &page : pages)
        calls.append(page.items);
    // Remembered as the default size of the next load.
    next.pages = pageCount;
    next.calls = std::move(calls);
    // Each page reports the total of the whole query, so one is taken and they aren't added up:
    // three pages reporting 60 still mean 60 calls.
    next.total = pages.front().total;
    next.sourceAvailable = pages.front().sourceAvailable;
    next.failed = false;
    setState(std::move(next));
}

} // namespace halvestra
