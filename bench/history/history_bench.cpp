// The call history on screen: what showing 250 loaded calls (ten pages) costs, from the loaded
// pages to the rows of the viewport, and a reload whose answer changed nothing. Aim: < 50 ms.

#include "app/screens/history/history_screen.h"
#include "design/pbx_lazy_list.h"
#include "features/auth/auth_controller.h"
#include "features/auth/sign_in_status.h"
#include "features/history/history_feed.h"
#include "l10n/app_localizations.h"
#include "runtime/providers/provider_container.h"

#include <QCoreApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

using namespace halvestra;

namespace {

constexpr int kPages = 10;

// Ten pages of 25 calls over five days, every third one missed; `variant` changes the ids so
// that each run shows a new list.
std::vector<HistoryPage> loadedPages(int variant)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(18, 0));
    std::vector<HistoryPage> pages;
    for (int p = 0; p < kPages; ++p) {
        HistoryPage page;
        page.total = kPages * 25;
        for (int i = 0; i < 25; ++i) {
            const int n = p * 25 + i;
            HistoryCall call;
            call.id = QStringLiteral("c%1-%2").arg(variant).arg(n);
            call.flow = n % 3 == 0 ? CallFlow::incoming : CallFlow::outgoing;
            call.outcome = n % 3 == 0 ? CallOutcome::noAnswer : CallOutcome::answered;
            call.answered = call.outcome == CallOutcome::answered;
            call.counterparty = QStringLiteral("+4860100%1").arg(n % 40, 4, 10, QChar(u'0'));
            call.startedAt = ChatTime::fromDateTime(start.addSecs(-1700 * n));
            call.billableSeconds = n * 7;
            call.direction = call.flow == CallFlow::incoming ? QStringLiteral("inbound")
                                                             : QStringLiteral("outbound");
            page.items.append(call);
        }
        pages.push_back(page);
    }
    return pages;
}

// The history screen at 420 x 760 without a signed-in client, so nothing is fetched.
struct HistoryOnScreen
{
    ProviderContainer container{{
        authenticatedClientProvider.overrideWithValue(std::shared_ptr<ApiClient>()),
        signInStatusProvider.overrideWith(
            [](Ref &) { return std::make_unique<SignInStatusController>(); }),
    }};
    QWidget window;
    HistoryScreen *screen = nullptr;

    HistoryOnScreen()
    {
        setLocalizationScope(&window, lookupAppLocalizations(u"en"));
        window.resize(420, 760);
        screen = new HistoryScreen(container, &window);
        screen->resize(420, 760);
        window.show();
        QCoreApplication::processEvents();
    }
};

void BM_HistoryShow250Calls(benchmark::State &state)
{
    HistoryOnScreen onScreen;
    const std::vector<HistoryPage> lists[2] = {loadedPages(0), loadedPages(1)};
    int i = 0;
    for (auto _ : state) {
        onScreen.screen->feed()->received(lists[i++ % 2], kPages);
        QCoreApplication::processEvents();
    }
    state.counters["rows built"] = onScreen.screen->list()->builtCount();
    state.counters["items"] = onScreen.screen->list()->itemCount();
}
BENCHMARK(BM_HistoryShow250Calls)->Unit(benchmark::kMillisecond);

void BM_HistoryReloadUnchanged(benchmark::State &state)
{
    HistoryOnScreen onScreen;
    const std::vector<HistoryPage> pages = loadedPages(0);
    onScreen.screen->feed()->received(pages, kPages);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        onScreen.screen->feed()->received(pages, kPages);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_HistoryReloadUnchanged)->Unit(benchmark::kMillisecond);

} // namespace
