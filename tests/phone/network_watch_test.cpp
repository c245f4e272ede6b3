/*
 * Checks when a change of network should make the app react, starting from plain reports and
 * ending at the watch the provider hands out. NetworkChanges compares each report with what came
 * before and says whether it is a pulse; connectivityReport turns the system's state into such a
 * report. ConnectivityNetworkWatch joins the two and emits changes for each pulse. Results depend
 * on the order of reports, so each case starts from a new object.
 */
#include "platform/network/network_watch.h"
#include "runtime/platform_capabilities.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

constexpr auto none = ConnectionKind::none;
constexpr auto wifi = ConnectionKind::wifi;
constexpr auto ethernet = ConnectionKind::ethernet;
constexpr auto mobile = ConnectionKind::mobile;

// The indexes of the reports that pulse.
QList<int> pulsesOf(const QList<ConnectivityReport> &reports)
{
    // Remembers earlier reports, so each list needs its own instance; sharing one would let the
    // end of a case decide the first report of the next.
    NetworkChanges changes;
    QList<int> pulses;
    for (int i = 0; i < reports.size(); ++i) {
        if (changes.next(reports.at(i)))
            pulses.append(i);
    }
    return pulses;
}

} // namespace

TEST(NetworkChanges, PulsesWhenTheNetworkComesBackOrChanges)
{
    // Reports are compared as sets, so order and repeats don't matter. In "back after offline"
    // index 2 only goes offline and index 3 pulses on the return. A report that contains none
    // counts as offline even with wifi beside it, as the last row shows.
    const struct
    {
        const char *name;
        QList<ConnectivityReport> reports;
        QList<int> pulses;
    } cases[] = {
        {"first report never", {{wifi}}, {}},
        {"same report twice", {{wifi}, {wifi}}, {}},
        {"back after offline", {{wifi}, {wifi}, {none}, {wifi}}, {3}},
        {"from nothing to wifi", {{none}, {wifi}}, {1}},
        {"a second medium", {{wifi}, {wifi, ethernet}}, {1}},
        {"same set, other order", {{wifi, ethernet}, {ethernet, wifi}}, {}},
        {"duplicates are one kind", {{wifi}, {wifi, wifi}}, {}},
        {"medium switch", {{wifi}, {mobile}, {ethernet}}, {1, 2}},
        {"offline never", {{wifi}, {none}, {none, wifi}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pulsesOf(c.reports), c.pulses);
    }
}

TEST(NetworkChanges, SystemStateAsReport)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    // Reachability is decided before the medium: Disconnected and Unknown give none whatever the
    // medium says, while Local and Site are enough to count as connected.
    const struct
    {
        R reachability;
        M medium;
        ConnectivityReport report;
    } cases[] = {
        {R::Disconnected, M::WiFi, {none}},
        {R::Unknown, M::Ethernet, {none}},
        {R::Online, M::WiFi, {wifi}},
        {R::Site, M::Ethernet, {ethernet}},
        {R::Local, M::Cellular, {mobile}},
        {R::Online, M::Bluetooth, {ConnectionKind::bluetooth}},
        {R::Online, M::Unknown, {ConnectionKind::other}},
    };
    for (const auto &c : cases) {
        // Puts both enums into one number, since each medium is below 10: Online over WiFi reads
        // as 43.
        SCOPED_TRACE(int(c.reachability) * 10 + int(c.medium));
        EXPECT_EQ(connectivityReport(c.reachability, c.medium), c.report);
    }
}

TEST(ConnectivityNetworkWatch, OnePulsePerReturn)
{
    ConnectivityNetworkWatch watch;
    QSignalSpy pulses(&watch, &NetworkWatch::changes);
    for (const ConnectivityReport &report :
         QList<ConnectivityReport>{{wifi}, {wifi}, {none}, {wifi}, {wifi, ethernet}})
        watch.report(report);
    // The two pulses are wifi returning after none, and ethernet joining wifi. The first report
    // and its repeat add nothing.
    EXPECT_EQ(pulses.count(), 2);
}

class NetworkWatchOnEveryOs : public ::testing::TestWithParam<AppOs>
{};

TEST_P(NetworkWatchOnEveryOs, OneWatchForTheRunFollowingTheSystem)
{
    ProviderContainer container({platformCapabilitiesProvider.overrideWithValue({GetParam()})});
    const auto watch = container.read(networkWatchProvider);
    // Attached before any event is processed, so a pulse from the watch's first look at the system
    // could not slip by unseen.
    QSignalSpy pulses(watch.get(), &NetworkWatch::changes);
    // The system is followed from the next turn; its first report (if it has a backend at
    // all) is never a pulse.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(pulses.count(), 0);
    EXPECT_EQ(container.read(networkWatchProvider), watch);
}

INSTANTIATE_TEST_SUITE_P(AllOs, NetworkWatchOnEveryOs,
                         ::testing::Values(AppOs::ios, AppOs::android, AppOs::macos,
                                           AppOs::windows),
                         [](const auto &info) { return toWire(info.param).toStdString(); });
