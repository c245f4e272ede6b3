#pragma once

#include "talvenet/enums.h"
#include "talvenet/transports/websocket.h"
#include "talvenet/uri.h"

#include <QVariant>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvenet {

class TalvenetSocketInterface;

// How DTMF tones are sent: RTP telephone events or SIP INFO.
enum class DtmfMode { INFO, RFC2833 };
std::string toString(DtmfMode mode);

// The user agent's configuration as a caller gives it. The user agent copies it through the
// parameter checks into its own Configuration and never reads it again.
struct Settings
{
    Settings() = default;
    Settings(Settings &&) = default;
    Settings &operator=(Settings &&) = default;

    std::optional<std::string> authorization_user;
    std::optional<std::string> password;
    std::optional<std::string> realm;
    std::optional<std::string> ha1;
    std::optional<std::string> display_name;
    std::optional<URI> uri;
    // Stored nowhere: the contact is always generated.
    std::optional<URI> contact_uri;
    std::string user_agent = "talvenet v0.5.3";
    // The +sip.instance of REGISTER. Give the device's stored id here so that every start
    // refreshes the same registration; a fresh one is drawn only when none is given.
    std::optional<std::string> instance_id;
    bool session_timers = true;
    SipMethod session_timers_refresh_method = SipMethod::UPDATE;
    std::chrono::seconds no_answer_timeout{60};
    std::optional<bool> register_ = true;
    std::optional<std::chrono::seconds> register_expires = std::chrono::seconds(600);
    // A host or SIP URI without user part; "sip:" is put in front when missing.
    std::optional<std::string> registrar_server;
    std::optional<std::vector<std::string>> register_extra_headers;
    std::optional<std::map<std::string, QVariant>> register_extra_contact_uri_params;
    DtmfMode dtmf_mode = DtmfMode::INFO;
    std::optional<TransportType> transport_type;
    std::vector<std::unique_ptr<TalvenetSocketInterface>> sockets;
    // The user agent keeps its own fixed values for these four.
    std::chrono::seconds connection_recovery_max_interval{30};
    std::chrono::seconds connection_recovery_min_interval{2};
    std::chrono::milliseconds ice_gathering_timeout{500};
    bool use_preloaded_route = false;
    bool log_call_statistics = false;

    // For log lines: every field but the secrets (password and HA1 show only whether they are
    // set).
    std::string toString() const;
};

// The user agent's loaded configuration: what passed the checks, and the values derived from it
// at load. The registrator, the user agent and the call sessions read only this.
struct Configuration
{
    Configuration();
    Configuration(Configuration &&) = default;
    Configuration &operator=(Configuration &&) = default;

    std::optional<std::string> authorization_user;
    std::optional<std::string> password;
    std::optional<std::string> realm;
    std::optional<std::string> ha1;
    std::optional<std::string> display_name;
    std::optional<URI> uri;
    std::optional<URI> contact_uri;
    std::string user_agent = "talvenet v0.5.3";
    std::optional<std::string> instance_id;
    bool session_timers = true;
    SipMethod session_timers_refresh_method = SipMethod::UPDATE;
    std::chrono::milliseconds no_answer_timeout{60000};
    bool register_ = true;
    std::chrono::seconds register_expires{600};
    std::optional<URI> registrar_server;
    std::optional<std::vector<std::string>> register_extra_headers;
    std::optional<std::map<std::string, QVariant>> register_extra_contact_uri_params;
    DtmfMode dtmf_mode = DtmfMode::INFO;
    std::optional<TransportType> transport_type;
    // Held only between the checks and the making of the transport, which takes them over.
    std::vector<std::unique_ptr<TalvenetSocketInterface>> sockets;
    std::chrono::seconds connection_recovery_max_interval{30};
    std::chrono::seconds connection_recovery_min_interval{2};
    std::chrono::milliseconds ice_gathering_timeout{500};
    bool use_preloaded_route = false;
    bool log_call_statistics = false;
    std::string via_host; // 12 random characters + ".invalid", drawn at construction
    std::string call_id_prefix;
    std::optional<std::string> default_domain;

    // For log lines, as Settings::toString.
    std::string toString() const;
};

// The user agent's run-time register flag.
struct DynamicSettings
{
    bool register_ = false;
};

namespace config {

// Copies the caller's settings into the user agent's own through the mandatory checks (a
// failure throws ConfigurationError) and the optional ones (a bad value is dropped silently and
// the default stays). The source's sockets are moved into the target.
void load(Settings &source, Configuration &target);

} // namespace config

} // namespace talvenet
