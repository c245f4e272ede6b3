// The desktop history per keystroke: filtering and grouping by day of 250 loaded calls whose
// parties were resolved against a team of 2,000 and 500 client contacts, as the table redoes them
// on every edit of its search field; and that resolution itself, redone when the data change.
// Aim: under 16 ms, so typing never lags.

#include "features/contacts/client_contact.h"
#include "features/contacts/team_member.h"
#include "features/history/desktop_history_lines.h"
#include "l10n/app_localizations.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

using namespace halvestra;

namespace {

struct Loaded
{
    QList<HistoryCall> calls;
    QList<TeamMember> team;
    QList<ClientContact> clients;
};

const Loaded &loaded()
{
    static const Loaded data = [] {
        Loaded l;
        for (int i = 0; i < 2000; ++i) {
            TeamMember m;
            m.subscriberId = QString::number(i);
            m.displayName = QStringLiteral("Łukasz Kowalski-%1").arg(i);
            m.primaryNumber = QStringLiteral("+48 22 %1").arg(100000 + i);
            l.team.append(m);
        }
        for (int i = 0; i < 500; ++i) {
            ClientContact c;
            c.id = QString::number(i);
            c.displayName = QStringLiteral("Klient Żółw %1").arg(i);
            c.phoneNumber = QStringLiteral("+48 601 %1").arg(200000 + i);
            l.clients.append(c);
        }
        const QDateTime start(QDate(2026, 3, 14), QTime(18, 0));
        for (int n = 0; n < 250; ++n) {
            HistoryCall call;
            call.id = QString::number(n);
            call.flow = n % 3 == 0 ? CallFlow::incoming : CallFlow::outgoing;
            call.answered = n % 3 != 0;
            // A third are colleagues (resolved late in the list), a third clients, a third
            // nobody known, so every lookup walks the whole team at least once.
            call.counterparty = n % 3 == 0   ? QStringLiteral("+4822%1").arg(101000 + n * 3)
                                : n % 3 == 1 ? QStringLiteral("+48601%1").arg(200000 + n)
                                             : QStringLiteral("+48700%1").arg(300000 + n);
            call.startedAt = ChatTime::fromDateTime(start.addSecs(-1700 * n));
            l.calls.append(call);
        }
        return l;
    }();
    return data;
}

// One keystroke: the search text after it.
void filterPerKeystroke(benchmark::State &state, const char *typed)
{
    const Loaded &l = loaded();
    const AppLocalizations &l10n = lookupAppLocalizations(u"pl");
    const QDateTime now(QDate(2026, 3, 14), QTime(20, 0));
    const QString text = QString::fromUtf8(typed);
    const DesktopHistoryIndex index(l.calls, l.clients, l.team);
    for (auto _ : state) {
        DesktopHistoryTable table = desktopHistoryTable(l10n, index, false, text, now);
        benchmark::DoNotOptimize(table);
    }
}

// The calls, the team or the client book changed.
void indexPerDataChange(benchmark::State &state)
{
    const Loaded &l = loaded();
    for (auto _ : state) {
        DesktopHistoryIndex index(l.calls, l.clients, l.team);
        benchmark::DoNotOptimize(index);
    }
}

} // namespace

BENCHMARK_CAPTURE(filterPerKeystroke, no_text, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(filterPerKeystroke, name, "kowalski-19")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(filterPerKeystroke, folded_name, "żółw 4")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(filterPerKeystroke, digits, "601 2")->Unit(benchmark::kMillisecond);
BENCHMARK(indexPerDataChange)->Unit(benchmark::kMillisecond);
