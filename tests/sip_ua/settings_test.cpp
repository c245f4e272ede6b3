// Configuration loading: the mandatory checks that throw, the optional ones that drop a bad value
// silently, and the run-time values the user agent derives from the result.
#include "talvenet/exceptions.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/registrator.h"
#include "talvenet/settings.h"
#include "talvenet/ua.h"

#include "support/talvenet/log_capture.h"
#include "support/talvenet/manual_timer_service.h"
#include "support/talvenet/scripted_socket.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

using namespace talvenet;
using namespace std::chrono_literals;
using namespace talvenet::testing;

namespace {

// Silences the grammar's output for the length of a test and provides a manual clock.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Grammar::setOutputSink([](std::string_view) {});
    }
    void TearDown() override { Grammar::setOutputSink(nullptr); }
    // As a fixture member the clock exists before a user agent made in a test body and outlives
    // it.
    ManualTimerService clock;
};

// The least that loads: a URI, a transport type and one socket. The sockets are held by
// unique_ptr, so Settings can be moved but not copied, and each test builds its own.
Settings minimal()
{
    Settings settings;
    settings.uri = URI("sip", "1001", "pbx.example.com");
    settings.transport_type = TransportType::WS;
    settings.sockets.push_back(std::make_unique<ScriptedSocket>());
    return settings;
}

// Loads into a throwaway configuration and returns the text of the ConfigurationError, or an empty
// string when the settings load. Other exceptions pass through and fail the test.
std::string loadError(Settings &settings)
{
    Configuration target;
    try {
        config::load(settings, target);
    } catch (const ConfigurationError &error) {
        return error.what();
    }
    return "";
}

} // namespace

// Each block takes one mandatory value away from settings that would otherwise load, so the
// message can have no other cause.
TEST_F(SettingsTest, MandatoryParametersFailWithTheirMessages)
{
    LogCapture logs;
    {
        Settings settings = minimal();
        settings.sockets.clear();
        // An empty list is reported as an invalid value, shown as [], unlike the other two, which
        // are reported as missing.
        EXPECT_EQ(loadError(settings), "Invalid value [] for parameter \"sockets\"");
    }
    {
        Settings settings = minimal();
        settings.uri.reset();
        EXPECT_EQ(loadError(settings), "Missing parameter: uri");
    }
    {
        Settings settings = minimal();
        settings.transport_type.reset();
        EXPECT_EQ(loadError(settings), "Missing parameter: transport type");
    }
    // The message that is thrown is also logged, with a prefix.
    EXPECT_TRUE(logs.contains(LogLevel::error, "Failed to load config: Missing parameter: uri"));
    EXPECT_TRUE(logs.contains(LogLevel::info, "Check mandatory parameter => sockets."));

    Settings settings = minimal();
    settings.sockets.clear();
    // The constructor lets the exception out, so no half-configured user agent comes into being.
    EXPECT_THROW(UA ua(settings), ConfigurationError);
}

// One optional value per row: what the caller gives and what the loaded configuration holds.
TEST_F(SettingsTest, OptionalChecksTable)
{
    struct Row
    {
        const char *name;
        // Changes one thing in the minimal settings before the user agent is made.
        std::function<void(Settings &)> give;
        // Receives the configuration of the finished user agent, so a dropped value shows up as
        // the default that stayed in place.
        std::function<void(const Configuration &)> expect;
    };
    // A bad value neither throws nor clears the field. Timeouts of 0 or less leave the default,
    // and no_answer_timeout is given in seconds but held in milliseconds, so 30 s reads back as
    // 30000 ms.
    const std::vector<Row> rows = {
        {"register_expires 0 keeps 600", [](Settings &s) { s.register_expires = 0s; },
         [](const Configuration &c) { EXPECT_EQ(c.register_expires, 600s); }},
        {"register_expires -5 keeps 600", [](Settings &s) { s.register_expires = -5s; },
         [](const Configuration &c) { EXPECT_EQ(c.register_expires, 600s); }},
        {"register_expires 60", [](Settings &s) { s.register_expires = 60s; },
         [](const Configuration &c) { EXPECT_EQ(c.register_expires, 60s); }},
        {"no_answer_timeout 0 keeps 60 s", [](Settings &s) { s.no_answer_timeout = 0s; },
         [](const Configuration &c) { EXPECT_EQ(c.no_answer_timeout, 60000ms); }},
        {"no_answer_timeout 30", [](Settings &s) { s.no_answer_timeout = 30s; },
         [](const Configuration &c) { EXPECT_EQ(c.no_answer_timeout, 30000ms); }},
        {"uuid: prefix removed",
         [](Settings &s) { s.instance_id = "UUID:0b2a4c3e-8f1d-4a5b-9c6d-7e8f9a0b1c2d"; },
         [](const Configuration &c) {
             // The prefix is recognised in upper case as well and is not stored, so the text can
             // be placed after urn:uuid: as it is.
             EXPECT_EQ(c.instance_id, "0b2a4c3e-8f1d-4a5b-9c6d-7e8f9a0b1c2d");
         }},
        {"invalid instance id replaced", [](Settings &s) { s.instance_id = "not-a-uuid"; },
         [](const Configuration &c) {
             // Stops the row here if the value is absent, because the pattern check below
             // dereferences it.
             ASSERT_TRUE(c.instance_id);
             EXPECT_NE(c.instance_id, "not-a-uuid");
             // A replacement is random, so its form is checked: a version 4 UUID has a 4 at the
             // start of the third group and 8, 9, a or b at the start of the fourth.
             EXPECT_TRUE(
                 std::regex_match(*c.instance_id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                                             "[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
         }},
        {"bare registrar host", [](Settings &s) { s.registrar_server = "registrar.example.com"; },
         [](const Configuration &c) {
             EXPECT_EQ(c.registrar_server->toString(), "sip:registrar.example.com");
         }},
        {"registrar with user dropped",
         [](Settings &s) { s.registrar_server = "sip:someone@registrar.example.com"; },
         [](const Configuration &c) {
             // With the given value dropped, the registrar is derived from the host of the user's
             // own URI.
             EXPECT_EQ(c.registrar_server->toString(), "sip:pbx.example.com");
         }},
        {"authorization user with a quote dropped",
         [](Settings &s) { s.authorization_user = "ab\"c"; },
         [](const Configuration &c) { EXPECT_EQ(c.authorization_user, "1001"); }},
        {"authorization user kept", [](Settings &s) { s.authorization_user = "u-77"; },
         [](const Configuration &c) { EXPECT_EQ(c.authorization_user, "u-77"); }},
        {"refresh method BYE dropped",
         [](Settings &s) { s.session_timers_refresh_method = SipMethod::BYE; },
         [](const Configuration &c) {
             // BYE cannot refresh a session, so the default UPDATE stays; INVITE in the next row
             // is accepted.
             EXPECT_EQ(c.session_timers_refresh_method, SipMethod::UPDATE);
         }},
        {"refresh method INVITE",
         [](Settings &s) { s.session_timers_refresh_method = SipMethod::INVITE; },
         [](const Configuration &c) {
             EXPECT_EQ(c.session_timers_refresh_method, SipMethod::INVITE);
         }},
        {"fixed bounds and limits",
         [](Settings &s) {
             s.connection_recovery_max_interval = 99s;
             s.connection_recovery_min_interval = 7s;
             s.ice_gathering_timeout = 3000ms;
             s.use_preloaded_route = true;
             s.log_call_statistics = true;
         },
         [](const Configuration &c) {
             // The caller's numbers have no effect on these fields: 99 s stays 30 s, 7 s stays 2 s
             // and 3000 ms stays 500 ms. Both switches stay off too.
             EXPECT_EQ(c.connection_recovery_max_interval, 30s);
             EXPECT_EQ(c.connection_recovery_min_interval, 2s);
             EXPECT_EQ(c.ice_gathering_timeout, 500ms);
             EXPECT_FALSE(c.use_preloaded_route);
             EXPECT_FALSE(c.log_call_statistics);
         }},
        {"sips uri becomes sip",
         [](Settings &s) { s.uri = URI("sips", "1001", "pbx.example.com"); },
         [](const Configuration &c) { EXPECT_EQ(c.uri->toString(), "sip:1001@pbx.example.com"); }},
        {"contact uri stores nothing",
         [](Settings &s) { s.contact_uri = URI("sip", "me", "host.example.com"); },
         [](const Configuration &c) { EXPECT_FALSE(c.contact_uri); }},
        {"secrets copied",
         [](Settings &s) {
             s.password = "pw";
             s.realm = "r";
             s.ha1 = "h";
         },
         [](const Configuration &c) {
             // Loading keeps password and ha1 side by side; the password goes later, when a
             // challenge is answered or ha1 is set at run time.
             EXPECT_EQ(c.password, "pw");
             EXPECT_EQ(c.realm, "r");
             EXPECT_EQ(c.ha1, "h");
         }},
    };
    for (const auto &row : rows) {
        // The checks sit in lambdas, so without the row name a failure would not tell which
        // setting it belongs to.
        SCOPED_TRACE(row.name);
        Settings settings = minimal();
        row.give(settings);
        UA ua(settings);
        row.expect(ua.configuration());
    }
}

TEST_F(SettingsTest, DerivedValuesFromUriAlone)
{
    Settings settings = minimal();
    UA ua(settings);
    const Configuration &c = ua.configuration();
    // The constructor takes the sockets out of the caller's settings, which therefore cannot be
    // used for a second user agent. The configuration does not keep them either.
    EXPECT_TRUE(settings.sockets.empty());
    EXPECT_TRUE(c.sockets.empty());
    EXPECT_EQ(c.registrar_server->toString(), "sip:pbx.example.com");
    EXPECT_EQ(c.authorization_user, "1001");
    EXPECT_EQ(c.default_domain, "pbx.example.com");
    EXPECT_TRUE(std::regex_match(c.call_id_prefix, std::regex("[a-z0-9]{5}")));
    // Names under .invalid are reserved and never resolve, so this host identifies the agent
    // without being an address to connect to.
    EXPECT_TRUE(std::regex_match(c.via_host, std::regex("[a-z0-9]{12}\\.invalid")));
    EXPECT_EQ(c.user_agent, "talvenet v0.5.3");
    EXPECT_TRUE(c.session_timers);
    EXPECT_EQ(c.dtmf_mode, DtmfMode::INFO);
    // The scripted socket reports "WSS" as its via transport, like a secure WebSocket.
    EXPECT_TRUE(std::regex_match(ua.contact().uri->toString(),
                                 std::regex("sip:[a-z0-9]{8}@" + c.via_host + ";transport=WSS")));
    // With no GRUU, anonymous or outbound flag set, the text is just the URI in angle brackets.
    EXPECT_EQ(ua.contact().toString(), "<" + ua.contact().uri->toString() + ">");
    EXPECT_EQ(ua.status(), UAStatus::init);
    EXPECT_EQ(toString(ua.status()), "UAStatus.init");
}

// The default domain is the URI without scheme and user, so port and parameters survive and a bare
// number dialled later inherits them. The registrar address keeps the port but not transport=tcp.
TEST_F(SettingsTest, DomainKeepsPortAndParameters)
{
    Settings settings = minimal();
    settings.uri = URI::parse("sip:1001@pbx.example.com:5070;transport=tcp");
    // A URI that failed to parse would make the checks below fail for the wrong reason.
    ASSERT_TRUE(settings.uri);
    UA ua(settings);
    EXPECT_EQ(ua.configuration().default_domain, "pbx.example.com:5070;transport=tcp");
    EXPECT_EQ(ua.configuration().registrar_server->toString(), "sip:pbx.example.com:5070");
    EXPECT_EQ(ua.normalizeTarget("1002")->toString(),
              "sip:1002@pbx.example.com:5070;transport=tcp");
}

TEST_F(SettingsTest, SecretsNeverReachTheLog)
{
    // Capturing starts before the user agent is made, because its constructor logs the
    // configuration.
    LogCapture logs;
    Settings settings = minimal();
    settings.password = "s3cr3t-pass";
    settings.ha1 = "0123456789abcdef0123456789abcdef";
    UA ua(settings);
    // A password changed at run time takes another path to the log than the one in the settings.
    ua.set("password", "n3w-pass");
    bool seen = false;
    for (auto level : {LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error})
        for (const auto &message : logs.messages(level)) {
            // Proves that the configuration was in fact logged; without it the checks below would
            // also pass on an empty log.
            seen = seen || message.find("new() [configuration:") != std::string::npos;
            EXPECT_EQ(message.find("s3cr3t-pass"), std::string::npos) << message;
            EXPECT_EQ(message.find("n3w-pass"), std::string::npos) << message;
            EXPECT_EQ(message.find("0123456789abcdef0123456789abcdef"), std::string::npos)
                << message;
        }
    EXPECT_TRUE(seen);
}

TEST_F(SettingsTest, RuntimeSetAcceptsOnlyItsKeys)
{
    LogCapture logs;
    Settings settings = minimal();
    settings.password = "pw";
    UA ua(settings);
    // A refused key returns false and is logged as an error.
    EXPECT_FALSE(ua.set("contact_uri", "sip:x@y"));
    EXPECT_TRUE(
        logs.contains(LogLevel::error, "set() | cannot set \"contact_uri\" parameter in runtime"));
    // Renewed credentials bring their own digest user name.
    EXPECT_FALSE(ua.set("authorization_user", ""));
    // The empty name was refused, so the one derived from the URI is still in use.
    EXPECT_EQ(ua.configuration().authorization_user, "1001");
    EXPECT_TRUE(ua.set("authorization_user", "1001-r2"));
    EXPECT_EQ(ua.configuration().authorization_user, "1001-r2");
    EXPECT_TRUE(ua.set("realm", "pbx"));
    EXPECT_TRUE(ua.set("ha1", "abc"));
    EXPECT_EQ(ua.configuration().realm, "pbx");
    EXPECT_EQ(ua.configuration().ha1, "abc");
    // Setting ha1 removed the password, so the two cannot disagree about the credentials.
    EXPECT_FALSE(ua.configuration().password);
    EXPECT_TRUE(ua.set("password", "again"));
    EXPECT_EQ(ua.configuration().password, "again");
    EXPECT_TRUE(ua.set("display_name", "Ann"));
    EXPECT_EQ(ua.configuration().display_name, "Ann");
    // The value arrives as text and is parsed into a URI.
    EXPECT_TRUE(ua.set("uri", "sip:1009@pbx.example.com"));
    EXPECT_EQ(ua.configuration().uri->toString(), "sip:1009@pbx.example.com");
}

// The flags pile up on one object, so each step shows which form wins over those set before it.
TEST_F(SettingsTest, ContactTextByMode)
{
    Contact contact;
    contact.uri = URI("sip", "abcdefgh", "x.invalid");
    EXPECT_EQ(contact.toString(), "<sip:abcdefgh@x.invalid>");
    contact.outbound = true;
    EXPECT_EQ(contact.toString(), "<sip:abcdefgh@x.invalid;ob>");
    // The public GRUU replaces the whole URI, and ;ob is not added to it although outbound is
    // still set.
    contact.pub_gruu = "sip:pub@pbx;gr=1";
    EXPECT_EQ(contact.toString(), "<sip:pub@pbx;gr=1>");
    // Anonymous outranks the public GRUU, which would identify the user. The ;ob is back because
    // outbound is still set.
    contact.anonymous = true;
    EXPECT_EQ(contact.toString(), "<sip:anonymous@anonymous.invalid;transport=ws;ob>");
    // A temporary GRUU hides the user while staying reachable, so it replaces the fixed anonymous
    // address.
    contact.temp_gruu = "sip:tmp@pbx;gr";
    EXPECT_EQ(contact.toString(), "<sip:tmp@pbx;gr>");
}

TEST_F(SettingsTest, ExtraContactUriParamsAreSetAndTransportLowerCased)
{
    // The new parameter has to land inside the angle brackets, as part of the URI, and leave
    // +sip.ice behind them. PN-Tok becomes pn-tok while its value t1 is kept.
    const std::string text = Registrator::setExtraContactUriParams(
        "<sip:abcdefgh@x.invalid;transport=WSS>;+sip.ice", {{"PN-Tok", QVariant("t1")}});
    EXPECT_EQ(text, "<sip:abcdefgh@x.invalid;transport=wss;pn-tok=t1>;+sip.ice");
}
