#pragma once

#include "features/history/history_call.h"
#include "runtime/async/cancel_token.h"
#include "runtime/providers/controller.h"

#include <QCoroTask>
#include <QList>

#include <optional>
#include <vector>

namespace halvestra {

class ProviderContainer;

// What the history list shows: the loaded pages joined, the facts of page 1 and how the last
// load went. The calls stay when a later load fails.
struct HistoryFeedState
{
    std::optional<QList<HistoryCall>> calls; // none until a load succeeded
    int pages = 1;
    qint64 total = 0;
    bool sourceAvailable = true;
    bool failed = false;
    bool offline = false; // the last failure had no HTTP answer; read only while failed

    // Loaded incoming calls nobody answered; 0 before anything loaded.
    int missed() const;

    bool operator==(const HistoryFeedState &) const = default;
};

// Loads the first pages of the history, all at once, over the signed-in client. Each load
// replaces the whole list when every page arrived; loads are not cancelled by later ones, so
// a reload running beside "Show more" cannot drop the extra page. Loads still running when the
// feed goes are aborted, so none waits on the PBX for a list nobody shows.
class HistoryFeed : public StateController<HistoryFeedState>
{
    Q_OBJECT
public:
    explicit HistoryFeed(ProviderContainer &container, QObject *parent = nullptr);
    ~HistoryFeed() override;

    // Pages 1 to pageCount (default: the pages loaded now); nothing while signed out.
    QCoro::Task<void> load(std::optional<int> pageCount = std::nullopt);
    // The same, started and left to finish on its own.
    void reload(std::optional<int> pageCount = std::nullopt);
    void showMore() { reload(state().pages + 1); }
    // What a successful load of pageCount pages does with its answers, in page order.
    void received(const std::vector<HistoryPage> &pages, int pageCount);

private:
    ProviderContainer &m_container;
    CancelToken m_cancel;
};

} // namespace halvestra
