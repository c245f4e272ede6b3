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
    return {};
}

Settings::Settings()
    : via_host(createRandomToken(12) + ".invalid")
{}

namespace {

std::string optText(const std::optional<std::string> &value)
{
    return value ? "\"" + *value + "\"" : "null";
}

std::string secretText(const std::optional<std::string> &value)
{
    return value ? "<set>" : "null";
}

bool startsWithSip(const std::string &text)
{
    return text.size() >= 4 && asciiLower(text.substr(0, 4)) == "sip:";
}

// The whole text matches the rule (a matching prefix is not enough: "ab"c" is no quoted string).
bool matches(std::string_view text, std::string_view rule)
{
    try {
        GrammarParser parser;
        parser.parse(text, rule);
        return parser.success && parser.cursor() == int(text.size());
    } catch (...) {
        return false;
    }
}

using Check = std::function<void(Settings &source, Settings &target)>;
using CheckList = std::vector<std::pair<std::string, Check>>;

struct Checks
{
    CheckList mandatory;
    CheckList optional;
};

const Checks &checks()
{
    static const Checks shared{
        {
            {"sockets",
             [](Settings &source, Settings &target) {
                 if (source.sockets.empty())
                     throw ConfigurationError("sockets", QJsonArray());
                 target.sockets = std::move(source.sockets);
                 source.sockets.clear();
             }},
            {"uri",
             [](Settings &source, Settings &target) {
                 if (!source.uri)
                     throw ConfigurationError("uri");
                 if (!startsWithSip(source.uri->toString()))
                     source.uri->setScheme("sip");
                 target.uri = source.uri;
             }},
            {"transport_type",
             [](Settings &source, Settings &target) {
                 if (!source.transport_type)
                     throw ConfigurationError("transport type");
                 target.transport_type = source.transport_type;
             }},
        },
        {
            {"authorization_user",
             [](Settings &source, Settings &target) {
                 if (source.authorization_user &&
                     matches("\"" + *source.authorization_user + "\"", "quoted_string"))
                     target.authorization_user = source.authorization_user;
             }},
            {"user_agent",
             [](Settings &source, Settings &target) { target.user_agent = source.user_agent; }},
            {"connection_recovery_max_interval",
             [](Settings &, Settings &target) { target.connection_recovery_max_interval = 30; }},
            {"connection_recovery_min_interval",
             [](Settings &, Settings &target) { target.connection_recovery_min_interval = 2; }},
            {"contact_uri", [](Settings &, Settings &) {}},
            {"display_name",
             [](Settings &source, Settings &target) {
                 if (source.display_name)
                     target.display_name = source.display_name;
             }},
            {"instance_id",
             [](Settings &source, Settings &target) {
                 if (!source.instance_id)
                     return;
                 std::string id = *source.instance_id;
                 if (id.size() >= 5 && asciiLower(id.substr(0, 5)) == "uuid:")
                     id = id.substr(5);
                 if (matches(id, "uuid"))
                     target.instance_id = id;
             }},
            {"no_answer_timeout",
             [](Settings &source, Settings &target) {
                 if (source.no_answer_timeout > 0)
                     target.no_answer_timeout = source.no_answer_timeout;
             }},
            {"session_timers",
             [](Settings &source, Settings &target) {
                 target.session_timers = source.session_timers;
             }},
            {"session_timers_refresh_method",
             [](Settings &source, Settings &target) {
                 if (source.session_timers_refresh_method == SipMethod::INVITE ||
                     source.session_timers_refresh_method == SipMethod::UPDATE)
                     target.session_timers_refresh_method = source.session_timers_refresh_method;
             }},
            {"password",
             [](Settings &source, Settings &target) {
                 if (source.password)
                     target.password = source.password;
             }},
            {"realm",
             [](Settings &source, Settings &target) {
                 if (source.realm)
                     target.realm = source.realm;
             }},
            {"ha1",
             [](Settings &source, Settings &target) {
                 if (source.ha1)
                     target.ha1 = source.ha1;
             }},
            {"register",
             [](Settings &source, Settings &target) {
                 if (source.register_)
                     target.register_ = source.register_;
             }},
            {"register_expires",
             [](Settings &source, Settings &target) {
                 if (source.register_expires && *source.register_expires > 0)
                     target.register_expires = source.register_expires;
             }},
            {"registrar_server",
             [](Settings &source, Settings &target) {
                 if (!source.registrar_server)
                     return;
                 std::string text = *source.registrar_server;
                 if (!startsWithSip(text))
                     text = "sip:" + text;
                 const auto parsed = URI::parse(text);
                 if (parsed && !parsed->user())
                     target.registrar_server_uri = parsed;
             }},
            {"register_extra_headers",
             [](Settings &source, Settings &target) {
                 if (source.register_extra_headers)
                     target.register_extra_headers = source.register_extra_headers;
             }},
            {"register_extra_contact_uri_params",
             [](Settings &source, Settings &target) {
                 if (source.register_extra_contact_uri_params)
                     target.register_extra_contact_uri_params =
                         source.register_extra_contact_uri_params;
             }},
            {"use_preloaded_route",
             [](Settings &, Settings &target) { target.use_preloaded_route = false; }},
            {"dtmf_mode",
             [](Settings &source, Settings &target) { target.dtmf_mode = source.dtmf_mode; }},
            {"ice_gathering_timeout",
             [](Settings &, Settings &target) { target.ice_gathering_timeout = 500; }},
            {"log_call_statistics",
             [](Settings &, Settings &target) { target.log_call_statistics = false; }},
        },
    };
    return shared;
}

} // namespace

std::string Settings::toString() const
{
    std::string out = "Settings(";
    out += "authorization_user: " + optText(authorization_user);
    out += ", password: " + secretText(password);
    out += ", realm: " + optText(realm);
    out += ", ha1: " + secretText(ha1);
    out += ", display_name: " + optText(display_name);
    out += ", uri: " + (uri ? uri->toString() : std::string("null"));
    out += ", contact_uri: " + (contact_uri ? contact_uri->toString() : std::string("null"));
    out += ", user_agent: \"" + user_agent + "\"";
    out += ", instance_id: " + optText(instance_id);
    out += ", session_timers: " + std::string(session_timers ? "true" : "false");
    out += ", session_timers_refresh_method: " + talvenet::toString(session_timers_refresh_method);
    out += ", no_answer_timeout: " + std::to_string(no_answer_timeout);
    out += ", register: " + std::string(register_ ? (*register_ ? "true" : "false") : "null");
    out += ", register_expires: " +
           (register_expires ? std::to_string(*register_expires) : std::string("null"));
    out += ", registrar_server: " +
           (registrar_server_uri ? registrar_server_uri->toString() : optText(registrar_server));
    out += ", dtmf_mode: " + talvenet::toString(dtmf_mode);
    out += ", transport_type: " +
           (transport_type ? talvenet::toString(*transport_type) : std::string("null"));
    out += ", sockets: " + std::to_string(sockets.size());
    out += ", via_host: \"" + via_host + "\"";
    out += ", call_id_prefix: \"" + call_id_prefix + "\"";
    out += ", default_domain: " + optText(default_domain);
    out += ")";
    return out;
}

namespace config {

void load(Settings &source, Settings &target)
{
    try {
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
        throw;
    }
}

} // namespace config

} // namespace talvenet
