/*
 * Turns the system's reachability and transport medium into a pulse whenever the machine moves
 * onto a different network. Each system signal is translated into a report, compared with the
 * previous one, and emitted as a change only if the comparison asks for it. The remembered
 * previous report is the only state, so the order of reports matters.
 */
#include "platform/network/network_watch.h"

#include <QNetworkInformation>
#include <QPointer>
#include <QTimer>

namespace halvestra {

bool NetworkChanges::next(const ConnectivityReport &report)
{
    // A set drops order and duplicates, so the same kinds listed differently do not count as a
    // change.
    std::set<ConnectionKind> kinds(report.begin(), report.end());
    const bool pulse = m_previous && *m_previous != kinds && !kinds.contains(ConnectionKind::none);
    // Offline reports are remembered too, although they never pulse: in wifi, none, wifi the third
    // report pulses only because none was stored in between.
    m_previous = std::move(kinds);
    return pulse;
}

NetworkWatch::NetworkWatch(QObject *parent)
    : QObject(parent)
{}

NetworkWatch::~NetworkWatch() = default;

ConnectivityNetworkWatch::ConnectivityNetworkWatch(QObject *parent)
    : NetworkWatch(parent)
{}

void ConnectivityNetworkWatch::report(const ConnectivityReport &report)
{
    if (m_pulses.next(report))
        Q_EMIT changes();
}

bool ConnectivityNetworkWatch::followSystem()
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return false;
    QNetworkInformation *system = QNetworkInformation::instance();
    const auto reportNow = [this, system] {
        report(connectivityReport(system->reachability(), system->transportMedium()));
    };
    connect(system, &QNetworkInformation::reachabilityChanged, this, reportNow);
    connect(system, &QNetworkInformation::transportMediumChanged, this, reportNow);
    // The first report just sets the baseline, so a machine already online at start gives no
    // pulse.
    reportNow();
    return true;
}

ConnectivityReport connectivityReport(QNetworkInformation::Reachability reachability,
                                      QNetworkInformation::TransportMedium medium)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    switch (reachability) {
    case R::Unknown:
    case R::Disconnected:
        return {ConnectionKind::none};
    // A network without internet access still counts as connected.
    case R::Local:
    case R::Site:
    case R::Online:
        break;
    }
    switch (medium) {
    case M::Ethernet:
        return {ConnectionKind::ethernet};
    case M::Cellular:
        return {ConnectionKind::mobile};
    case M::WiFi:
        return {ConnectionKind::wifi};
    case M::Bluetooth:
        return {ConnectionKind::bluetooth};
    case M::Unknown:
        break;
    }
    return {ConnectionKind::other};
}

const Provider<std::shared_ptr<NetworkWatch>> networkWatchProvider([](Ref &) {
    auto watch = std::make_shared<ConnectivityNetworkWatch>();
    QTimer::singleShot(0, watch.get(), [w = QPointer(watch.get())] {
        if (w)
            w->followSystem();
    });
    return std::shared_ptr<NetworkWatch>(std::move(watch));
});

} // namespace halvestra
