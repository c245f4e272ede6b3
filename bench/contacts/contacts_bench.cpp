// The team directory with live presence: what one keystroke and one presence event cost on a
// team of 2,000 (and, for the desktop view, a client book of 5,000), from the lists to the rows
// on screen. A frame is 16 ms.

#include "app/screens/contacts/desktop_contacts_area.h"
#include "app/screens/contacts/team_list_view.h"
#include "design/pbx_lazy_list.h"
#include "features/contacts/colleague_presence_controller.h"
#include "features/contacts/colleague_presence_state.h"
#include "features/contacts/directory_lists.h"
#include "l10n/app_localizations.h"
#include "runtime/providers/provider_container.h"

#include <QCoreApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

using namespace halvestra;

namespace {

// Also the number of ids in the presence maps: members and presence entries match through the ids
// s-0 to s-1999.
constexpr int kTeamSize = 2000;
constexpr int kClientBookSize = 5000;

// Built on the first call and then shared, so later calls cost only the return of a reference.
const QList<TeamMember> &bigTeam()
{
    static const QList<TeamMember> team = [] {
        const QStringList first{"Anna", "Jan", "Ewa", "Piotr", "Zofia", "Marek", "Łucja", "Olga"};
        const QStringList last{"Nowak", "Kowalski", "Wiśniewska", "Wójcik", "Kamińska"};
        QList<TeamMember> members;
        for (int i = 0; i < kTeamSize; ++i) {
            TeamMember member;
            member.subscriberId = QStringLiteral("s-%1").arg(i);
            // First names change with each member and last names after every eight: member 0 is
            // "Anna Nowak 0", member 8 is "Anna Kowalski 8". The 40 pairs repeat, and the trailing
            // number keeps names distinct.
            member.displayName = first.at(i % first.size()) + QStringLiteral(" ") +
                                 last.at(i / first.size() % last.size()) +
                                 QStringLiteral(" %1").arg(i);
            member.primaryNumber = QString::number(1000 + i);
            member.departmentName = QStringLiteral("Dział %1").arg(i % 12);
            member.presence = TeamPresence::available;
            members.append(member);
        }
        return members;
    }();
    return team;
}

// Presence for the whole team under the ids and numbers that the team list uses. By id, every
// third member starting with s-0 is busy and the rest are available.
ColleaguePresenceState livePresence()
{
    ColleaguePresenceState state;
    state.version = QStringLiteral("1");
    for (int i = 0; i < kTeamSize; ++i) {
        const QString id = QStringLiteral("s-%1").arg(i);
        state.presenceById.insert(id, i % 3 ? TeamPresence::available : TeamPresence::busy);
        state.numberById.insert(id, QString::number(1000 + i));
        state.presenceByNumber.insert(QString::number(1000 + i), TeamPresence::available);
    }
    return state;
}

// The first six queries type "anna n" one character at a time and the last three type "105". The
// benchmarks cycle through all nine, so short and long queries, names and numbers are mixed in one
// figure.
const QStringList kKeystrokes{"a", "an", "ann", "anna", "anna ", "anna n", "1", "10", "105"};

void BM_TeamFilterPerKeystroke(benchmark::State &state)
{
    // The presence overlay is made once outside the loop, so only the filtering is timed.
    const QList<TeamMember> team = withLivePresence(bigTeam(), livePresence().presenceById);
    int i = 0;
    for (auto _ : state) {
        const QString query = kKeystrokes.at(i++ % kKeystrokes.size());
        // Keeps the compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(TeamListView::matching(team, query));
    }
}
BENCHMARK(BM_TeamFilterPerKeystroke)->Unit(benchmark::kMillisecond);

// Times the full path of one event on the lists: apply the change to the state, overlay presence
// on all 2,000 members, then filter again with a query in place.
void BM_TeamPresenceEvent(benchmark::State &state)
{
    ColleaguePresenceState presence = livePresence();
    // Matches the version "1" of the starting state, so the first event carries "2" and each later
    // one a higher number.
    int version = 1;
    for (auto _ : state) {
        ++version;
        // One member changes per event: version 2 sets s-2 to available and version 3 sets s-3 to
        // busy. The remainder keeps the id within the team.
        presence = presence.apply(QString::number(version),
                                  {{QStringLiteral("s-%1").arg(version % kTeamSize),
                                    version % 2 ? TeamPresence::busy : TeamPresence::available}});
        const QList<TeamMember> overlaid = withLivePresence(bigTeam(), presence.presenceById);
        benchmark::DoNotOptimize(TeamListView::matching(overlaid, QStringLiteral("an")));
    }
}
BENCHMARK(BM_TeamPresenceEvent)->Unit(benchmark::kMillisecond);

const QList<ClientContact> &bigClientBook()
{
    static const QList<ClientContact> book = [] {
        const QStringList companies{"Żuraw i Syn", "Łąka", "Nowak Sp. z o.o.",
                                    "Kowalski Transport"};
        QList<ClientContact> clients;
        for (int i = 0; i < kClientBookSize; ++i) {
            ClientContact client;
            client.id = QStringLiteral("k-%1").arg(i);
            client.displayName = QStringLiteral("Klient Śląski %1").arg(i);
            // The index is added to a seven-digit base, so numbers keep one length and stay
            // distinct: client 0 gets +48221000000 and client 4999 gets +48221004999.
            client.phoneNumber = QStringLiteral("+4822%1").arg(1000000 + i);
            client.organization = companies.at(i % companies.size());
            clients.append(client);
        }
        return clients;
    }();
    return book;
}

// The desktop contacts view's folding filter: both tabs are filtered on every keystroke.
void BM_DesktopContactsFilterPerKeystroke(benchmark::State &state)
{
    // As in the team benchmark, the overlay stays outside the loop. Each iteration then filters
    // both the 2,000 members and the 5,000 clients with the same query.
    const QList<TeamMember> team = withLivePresence(bigTeam(), livePresence().presenceById);
    int i = 0;
    for (auto _ : state) {
        const QString query = kKeystrokes.at(i++ % kKeystrokes.size());
        benchmark::DoNotOptimize(DesktopContactsArea::listedMembers(team, query));
        benchmark::DoNotOptimize(DesktopContactsArea::listedClients(bigClientBook(), query));
    }
}
BENCHMARK(BM_DesktopContactsFilterPerKeystroke)->Unit(benchmark::kMillisecond);

// Presence set from outside, as the chat stream and the polls would.
class DrivenPresence : public ColleaguePresenceController
{
public:
    using ColleaguePresenceController::ColleaguePresenceController;
    // Gives the benchmark a public way to replace the whole state, in place of a real source of
    // presence.
    void put(ColleaguePresenceState next) { setState(std::move(next)); }
};

// The team view of a 2,000-member team on screen (420 x 760).
struct TeamOnScreen
{
    // Both providers are overridden, so the view gets its data from memory. The team coroutine
    // returns its list without waiting on anything.
    ProviderContainer container{{
        teamListProvider.overrideWith([](Ref &) {
            return std::make_unique<FutureController<QList<TeamMember>>>(
                []() -> QCoro::Task<QList<TeamMember>> { co_return bigTeam(); });
        }),
        colleaguePresenceProvider.overrideWith([](Ref &ref) {
            return std::unique_ptr<ColleaguePresenceController>(
                std::make_unique<DrivenPresence>(ref.container()));
        }),
    }};
    // Declared after the container so that it is destroyed first, taking its child view with it
    // while the container still exists.
    QWidget window;
    // Owned by the window as its Qt parent, so it is not deleted here.
    TeamListView *view = nullptr;

    TeamOnScreen()
    {
        setLocalizationScope(&window, lookupAppLocalizations(u"en"));
        window.resize(420, 760);
        view = new TeamListView(container, QString(), &window);
        view->resize(420, 760);
        window.show();
        // Handles the events that showing the window has queued, so the first display is not part
        // of the timed loop.
        QCoreApplication::processEvents();
    }
    DrivenPresence *presence()
    {
        // The cast holds only because the override above creates a DrivenPresence; the two have to
        // change together.
        return static_cast<DrivenPresence *>(container.read(colleaguePresenceProvider));
    }
};

void BM_TeamViewPerKeystroke(benchmark::State &state)
{
    TeamOnScreen screen;
    screen.presence()->put(livePresence());
    int i = 0;
    for (auto _ : state) {
        screen.view->setQuery(kKeystrokes.at(i++ % kKeystrokes.size()));
        // Runs the work that the new query has posted to the event loop, so the figure covers more
        // than the setQuery call itself.
        QCoreApplication::processEvents();
    }
    // Read once after the loop and not divided by the iterations.
    state.counters["rows built"] = screen.view->list()->builtCount();
}
BENCHMARK(BM_TeamViewPerKeystroke)->Unit(benchmark::kMillisecond);

void BM_TeamViewPerPresenceEvent(benchmark::State &state)
{
    TeamOnScreen screen;
    ColleaguePresenceState presence = livePresence();
    screen.presence()->put(presence);
    int version = 1;
    for (auto _ : state) {
        ++version;
        // Events stay on the first eight members, s-0 to s-7: version 11 sets s-3 to busy.
        presence = presence.apply(QString::number(version),
                                  {{QStringLiteral("s-%1").arg(version % 8),
                                    version % 2 ? TeamPresence::busy : TeamPresence::available}});
        // The state is computed and handed over inside the timed loop, so the figure covers
        // applying the event as well as updating the view.
        screen.presence()->put(presence);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_TeamViewPerPresenceEvent)->Unit(benchmark::kMillisecond);

} // namespace
