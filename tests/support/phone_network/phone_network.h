#pragma once

#include "support/kamailio/kamailio_fixture.h"
#include "support/stack_phone/facade_phone.h"

#include "features/phone/phone_credentials.h"
#include "features/phone/phone_media_setup.h"

#include <QSslConfiguration>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class FakePbxPhone;

// The decoded remote audio of one call of the engine (48 kHz mono), as the engine's media
// captures it.
class CallAudioTap
{
public:
    void follow(talvenet::RTCSession &session);
    // Power of `hz` in what arrived after `from` samples.
    double power(double hz, std::size_t from = 0) const;
    // Waits `ms` of wall time and gives the power of `hz` received meanwhile.
    double powerOver(double hz, int ms);
    std::size_t size() const { return m_received.size(); }

private:
    std::vector<qint16> m_received;
    std::set<const void *> m_tracks;
    talvenet::Listener m_listener;
    QObject m_context;
};

// Waits `ms` of wall time and gives the power of `hz` the peer received meanwhile.
double peerPowerOver(talvenet::testing::FacadePhone &peer, double hz, int ms);

// The transferor's side of an attended transfer between peers of our stack: the REFER on its
// held call asks that party to call `target` in place of the transferor's consulted call (its
// dialog named in Replaces). `accepted` turns true on the transferred party's report that the
// new call answered.
struct AttendedRefer
{
    talvenet::Listener listener;
    bool accepted = false;
};
bool referReplacing(AttendedRefer &refer, talvenet::Call &held, talvenet::Call &consulted,
                    const std::string &target);

namespace halvestra {
struct PbxTrust;
}

// The world of the real phone engine in tests: a Kamailio that serves its WSS with a leaf of the
// fake PBX's CA (so a client pinned to the PBX connects), knows the engine's SIP domain and checks
// the accounts the fake PBX provisions by their digest user name; peers of our own stack
// registered there as colleagues; and the test media of the engine (a tone as microphone,
// received audio captured, ICE kept to 127.0.0.1).
class PhoneNetwork
{
public:
    // The password of a provisioned account is its user name and this suffix, in Kamailio too.
    static constexpr const char *kProvisionedSuffix = "-provisioned";

    static bool available();
    PhoneNetwork();
    bool start(); // Kamailio up and accepting WSS

    talvenet::testing::KamailioFixture &kamailio() { return m_kamailio; }
    QString url() const; // "wss://localhost:<port>"

    // An account as the PBX provisions it: digest user "<aor>-<tag>", expiring in an hour.
    halvestra::PhoneCredentials credentials(const QString &aor,
                                            const QString &tag = QStringLiteral("a1")) const;
    // Makes the fake PBX hand out that account.
    void provision(FakePbxPhone &routes, const QString &aor,
                   const QString &tag = QStringLiteral("a1")) const;
    // The fake PBX's trust (its CA pinned) and the SIP socket's TLS the app derives from it.
    std::shared_ptr<const halvestra::PbxTrust> trust() const;
    std::optional<QSslConfiguration> socketTls() const;

    // The engine's media: a tone of `toneHz` as microphone, received audio captured.
    static halvestra::PhoneMediaSetup engineMedia(double toneHz = 440);

    // A colleague of our stack in the engine's SIP domain, registered (the test waits for it).
    std::unique_ptr<talvenet::testing::FacadePhone> peer(const std::string &user, double toneHz);
    bool registered(talvenet::testing::FacadePhone &peer);

private:
    talvenet::testing::KamailioFixture m_kamailio;
};
