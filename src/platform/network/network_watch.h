#pragma once

#include "runtime/providers/provider_container.h"

#include <QList>
#include <QNetworkInformation>
#include <QObject>

#include <memory>
#include <optional>
#include <set>

namespace halvestra {

// The kinds of connection one connectivity report lists.
enum class ConnectionKind { none, wifi, ethernet, mobile, bluetooth, other };
using ConnectivityReport = QList<ConnectionKind>;

// Turns connectivity reports into pulses: one each time the set of connection kinds changes to
// one that is not offline. The first report never pulses; the same set again does not.
class NetworkChanges
{
public:
    // True when this report is a pulse.
    bool next(const ConnectivityReport &report);

private:
    std::optional<std::set<ConnectionKind>> m_previous;
};

// One pulse each time the machine gets (back) onto a network, so that the phone, the chat sync
// and the transfers retry at once instead of waiting for their timers.
class NetworkWatch : public QObject
{
    Q_OBJECT
public:
    explicit NetworkWatch(QObject *parent = nullptr);
    ~NetworkWatch() override;

Q_SIGNALS:
    void changes();
};

// Pulses from connectivity reports: the system's (QNetworkInformation) once followSystem() runs,
// or any handed to report(). Without a backend there are no reports and no pulses.
class ConnectivityNetworkWatch final : public NetworkWatch
{
    Q_OBJECT
public:
    explicit ConnectivityNetworkWatch(QObject *parent = nullptr);

    void report(const ConnectivityReport &report);
    // Loads the system's connectivity backend and reports its state now and at every change;
    // false when this machine has none.
    bool followSystem();

private:
    NetworkChanges m_pulses;
};

// The system's connectivity as a report: [none] while not reachable (or not known to be),
// else the transport medium.
ConnectivityReport connectivityReport(QNetworkInformation::Reachability reachability,
                                      QNetworkInformation::TransportMedium medium);

// One watch for the run, following the system from the next turn of the event loop (loading
// the backend may ask the system bus, which the start-up must not wait for).
extern const Provider<std::shared_ptr<NetworkWatch>> networkWatchProvider;

} // namespace halvestra
