/*
 * Turns the caller's Settings into the Configuration the stack runs on, and renders both as text
 * for logs. config::load walks a fixed table of named checks, mandatory ones first, and each check
 * moves, copies, normalises or ignores one value. Mandatory checks throw when their value is
 * missing, while optional ones mostly leave the target's existing value in place. Loading also
 * changes the source: its sockets are moved out and its URI scheme may be rewritten. The text
 * forms share helpers that mask the password and ha1.
 */
#include "talvenet/settings.h"

#include "talvenet/exceptions.h"
#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/logger.h"
#include "talvenet/transports/socket_interface.h"
#include "talvenet/user_agent_interface.h"
#include "talvenet/utils.h"

#include <QJsonArray>

#include <exception>
#include <functional>
#include <utility>

namespace talvenet {

std::string toString(DtmfMode mode)
{
    return mode == DtmfMode::RFC2833 ? "DtmfMode.RFC2833" : "DtmfMode.INFO";
}

std::string toString(UAStatus status)
{
    switch (status) {
    case UAStatus::init:
        return "UAStatus.init";
    case UAStatus::ready:
        return "UAStatus.ready";
    case UAStatus::userClosed:
        return "UAStatus.userClosed";
    case UAStatus::notReady:
        return "UAStatus.notReady";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new status is not handled.
    return {};
}

// Each Configuration gets its own random host name. The ".invalid" top-level domain is reserved
// and does not resolve, so the name cannot clash with a real host.
Configuration::Configuration()
    : via_host(createRandomToken(12) + ".invalid")
{}

namespace {

// Quotes keep an empty string, shown as "", apart from an absent value, shown as a bare null.
std::string optText(const std::optional<std::string> &value)
{
    return value ? "\"" + *value + "\"" : "null";
}

// Shows only whether a secret is present, so its content stays out of the log; an empty but
// present value also reads <set>.
std::string secretText(const std::optional<std::string> &value)
{
    return value ? "<set>" : "null";
}

// Ignores case, so "SIP:bob" passes. "sips:bob" does not, because its fourth character is "s" and
// not the colon.
bool startsWithSip(const std::string &text)
{
    return text.size() >= 4 && asciiLower(text.substr(0, 4)) == "sip:";
}

// The whole text matches the rule (a matching prefix is not enough: "ab"c" is no quoted string).
bool matches(std::string_view text, std::string_view rule)
{
    // An exception from the parser counts as no match, so a malformed setting is ignored instead
    // of making the whole load fail.
    try {
        GrammarParser parser;
        parser.parse(text, rule);
        return parser.success && parser.cursor() == int(text.size());
    } catch (...) {
        return false;
    }
}

using Check = std::function<void(Settings &source, Configuration &target)>;
using CheckList = std::vector<std::pair<std::string, Check>>;

struct Checks
{
    CheckList mandatory;
    CheckList optional;
};

// The table is built once, on the first call, and shared afterwards. Vectors keep the checks in
// the written order, which is also the order of the log lines. Nothing outside this table copies
// values from Settings to Configuration, so a new setting needs an entry here to take effect.
const Checks &checks()
{
    static const Checks shared{
        {
            {"sockets",
             [](Settings &source, Configuration &target) {
                 if (source.sockets.empty())
                     throw ConfigurationError("sockets", QJsonArray());
                 // The sockets change owner here. A second load from the same Settings finds an
                 // empty list and throws, unless the caller fills it again.
                 target.sockets = std::move(source.sockets);
                 // A moved-from vector is valid but its content is unspecified; clearing it makes
                 // the empty state certain.
                 source.sockets.clear();
             }},
            {"uri",
             [](Settings &source, Configuration &target) {
                 if (!source.uri)
                     throw ConfigurationError("uri");
                 // Any other scheme is overwritten, in the caller's Settings as well as in the
                 // target: a "sips" URI becomes "sip".
                 if (!startsWithSip(source.uri->toString()))
                     source.uri->setScheme("sip");
                 target.uri = source.uri;
             }},
            {"transport_type",
             [](Settings &source, Configuration &target) {
                 if (!source.transport_type)
                     throw ConfigurationError("transport type");
                 target.transport_type = source.transport_type;
             }},
        },
        {
            {"authorization_user",
             [](Settings &source, Configuration &target) {
                 // The value is tested inside quotes because it must fit a SIP quoted string. One
                 // that does not fit is dropped without an error, leaving the target as it was.
                 if (source.authorization_user &&
                     matches("\"" + *source.authorization_user + "\"", "quoted_string"))
                     target.authorization_user = source.authorization_user;
             }},
            {"user_agent", [](Settings &source,
                              Configuration &target) { target.user_agent = source.user_agent; }},
            {"connection_recovery_max_interval",
             [](Settings &, Configuration &target) {
                 // Fixed at 30 s whatever the source holds; the minimum below is likewise fixed at
                 // 2 s.
                 target.connection_recovery_max_interval = std::chrono::seconds(30);
             }},
            {"connection_recovery_min_interval",
             [](Settings &, Configuration &target) {
                 target.connection_recovery_min_interval = std::chrono::seconds(2);
             }},
            {"contact_uri", [](Settings &, Configuration &) {}},
            {"display_name",
             [](Settings &source, Configuration &target) {
                 if (source.display_name)
                     target.display_name = source.display_name;
             }},
            {"instance_id",
             [](Settings &source, Configuration &target) {
                 if (!source.instance_id)
                     return;
                 std::string id = *source.instance_id;
                 // The prefix is removed in any letter case before the grammar test, so "UUID:"
                 // followed by an id and the bare id are stored alike, without the prefix.
                 if (id.size() >= 5 && asciiLower(id.substr(0, 5)) == "uuid:")
                     id = id.substr(5);
                 if (matches(id, "uuid"))
                     target.instance_id = id;
             }},
            {"no_answer_timeout",
             [](Settings &source, Configuration &target) {
                 // Zero and negative timeouts are ignored, which leaves the target's own value in
                 // force.
                 if (source.no_answer_timeout > std::chrono::seconds::zero())
                     target.no_answer_timeout = source.no_answer_timeout;
             }},
            {"session_timers",
             [](Settings &source, Configuration &target) {
                 target.session_timers = source.session_timers;
             }},
            {"session_timers_refresh_method",
             [](Settings &source, Configuration &target) {
                 // Other methods are ignored: a session refresh is sent either as an UPDATE or as
                 // a re-INVITE.
                 if (source.session_timers_refresh_method == SipMethod::INVITE ||
                     source.session_timers_refresh_method == SipMethod::UPDATE)
                     target.session_timers_refresh_method = source.session_timers_refresh_method;
             }},
            {"password",
             [](Settings &source, Configuration &target) {
                 if (source.password)
                     target.password = source.password;
             }},
            {"realm",
             [](Settings &source, Configuration &target) {
                 if (source.realm)
                     target.realm = source.realm;
             }},
            {"ha1",
             [](Settings &source, Configuration &target) {
                 if (source.ha1)
                     target.ha1 = source.ha1;
             }},
            {"register",
             [](Settings &source, Configuration &target) {
                 // An unset option differs from false: unset keeps the target's value, while false
                 // overwrites it.
                 if (source.register_)
                     target.register_ = *source.register_;
             }},
            {"register_expires",
             [](Settings &source, Configuration &target) {
                 // A lifetime of 0 is refused here, since in SIP an expiry of 0 asks for the
                 // registration to be removed.
                 if (source.register_expires &&
                     *source.register_expires > std::chrono::seconds::zero())
                     target.register_expires = *source.register_expires;
             }},
            {"registrar_server",
             [](Settings &source, Configuration &target) {
                 if (!source.registrar_server)
                     return;
                 std::string text = *source.registrar_server;
                 // A bare host is accepted: "example.com" is parsed as "sip:example.com".
                 if (!startsWithSip(text))
                     text = "sip:" + text;
                 const auto parsed = URI::parse(text);
                 if (parsed && !parsed->user())
                     target.registrar_server = parsed;
             }},
            {"register_extra_headers",
             [](Settings &source, Configuration &target) {
                 if (source.register_extra_headers)
                     target.register_extra_headers = source.register_extra_headers;
             }},
            {"register_extra_contact_uri_params",
             [](Settings &source, Configuration &target) {
                 if (source.register_extra_contact_uri_params)
                     target.register_extra_contact_uri_params =
                         source.register_extra_contact_uri_params;
             }},
            {"use_preloaded_route",
             [](Settings &, Configuration &target) { target.use_preloaded_route = false; }},
            {"dtmf_mode",
             [](Settings &source, Configuration &target) { target.dtmf_mode = source.dtmf_mode; }},
            {"ice_gathering_timeout",
             [](Settings &, Configuration &target) {
                 // Fixed value; the source is not consulted.
                 target.ice_gathering_timeout = std::chrono::milliseconds(500);
             }},
            {"log_call_statistics",
             [](Settings &, Configuration &target) { target.log_call_statistics = false; }},
        },
    };
    return shared;
}

} // namespace

namespace {

std::string flag(bool value)
{
    return value ? "true" : "false";
}

std::string uriText(const std::optional<URI> &uri)
{
    return uri ? uri->toString() : std::string("null");
}

// The fields both forms share, in declaration order.
template<typename Fields>
std::string commonFields(const Fields &f)
{
    std::string out;
    out += "authorization_user: " + optText(f.authorization_user);
    out += ", password: " + secretText(f.password);
    out += ", realm: " + optText(f.realm);
    out += ", ha1: " + secretText(f.ha1);
    out += ", display_name: " + optText(f.display_name);
    out += ", uri: " + uriText(f.uri);
    out += ", contact_uri: " + uriText(f.contact_uri);
    out += ", user_agent: \"" + f.user_agent + "\"";
    out += ", instance_id: " + optText(f.instance_id);
    out += ", session_timers: " + flag(f.session_timers);
    out +=
        ", session_timers_refresh_method: " + talvenet::toString(f.session_timers_refresh_method);
    return out;
}

// Each entry starts with a comma, so this can only follow other fields. Sockets appear as a count,
// not by address.
template<typename Fields>
std::string transportFields(const Fields &f)
{
    std::string out;
    out += ", dtmf_mode: " + talvenet::toString(f.dtmf_mode);
    out += ", transport_type: " +
           (f.transport_type ? talvenet::toString(*f.transport_type) : std::string("null"));
    out += ", sockets: " + std::to_string(f.sockets.size());
    return out;
}

} // namespace

// Printed after a load, this shows "sockets: 0", because the load has moved them into the
// Configuration.
std::string Settings::toString() const
{
    std::string out = "Settings(" + commonFields(*this);
    out += ", no_answer_timeout: " + std::to_string(no_answer_timeout.count()) + "s";
    // null means the caller left the choice open, which is different from an explicit false.
    out += ", register: " + (register_ ? flag(*register_) : std::string("null"));
    out +=
        ", register_expires: " +
        (register_expires ? std::to_string(register_expires->count()) + "s" : std::string("null"));
    out += ", registrar_server: " + optText(registrar_server);
    out += transportFields(*this);
    return out + ")";
}

std::string Configuration::toString() const
{
    std::string out = "Configuration(" + commonFields(*this);
    // Labelled ms here but s in Settings::toString, so compare the units before comparing the
    // numbers in two dumps.
    out += ", no_answer_timeout: " + std::to_string(no_answer_timeout.count()) + "ms";
    out += ", register: " + flag(register_);
    out += ", register_expires: " + std::to_string(register_expires.count()) + "s";
    out += ", registrar_server: " + uriText(registrar_server);
    out += transportFields(*this);
    out += ", via_host: \"" + via_host + "\"";
    out += ", call_id_prefix: \"" + call_id_prefix + "\"";
    out += ", default_domain: " + optText(default_domain);
    return out + ")";
}

namespace config {

// A failure part way is not rolled back. If uri is missing, the sockets have already moved to the
// target and the source's list is empty, so neither object should be used as if the load had not
// run.
void load(Settings &source, Configuration &target)
{
    try {
        // Mandatory checks run first, so a missing one stops the load before any optional value is
        // touched.
        for (const auto &[key, check] : checks().mandatory) {
            logger().info("Check mandatory parameter => " + key + ".");
            check(source, target);
        }
        for (const auto &[key, check] : checks().optional) {
            logger().debug("Check optional parameter => " + key + ".");
            check(source, target);
        }
    } catch (const std::exception &error) {
        logger().error(std::string("Failed to load config: ") + error.what());
        // Rethrows the same exception object, so the caller can still catch ConfigurationError by
        // its own type.
        throw;
    }
}

} // namespace config

} // namespace talvenet
