// The helper facade without a network: its call options, their merge with a caller's map, the
// refresh method of its settings and the sockets a start makes.
#include "talvenet/exceptions.h"
#include "talvenet/helper/call_options.h"
#include "talvenet/helper/talvenet_helper.h"
#include "talvenet/rtc_session/rtc_session.h"
#include "talvenet/socket_transport.h"
#include "talvenet/transports/socket_interface.h"
#include "talvenet/ua.h"

#include "support/run_sync.h"

#include <QVariantList>

#include <gtest/gtest.h>

using namespace talvenet;

// Builds the options on a helper that is never started, so everything checked here comes from
// fixed defaults and the voiceOnly flag, not from settings.
TEST(FacadeOptions, VoiceAndVideoCallOptions)
{
    TalvenetHelper helper;
    // Before any start the connection has no ICE servers at all.
    const RTCSessionOptions before = helper.buildCallOptions(true);
    // A key missing from a QVariantMap gives an invalid QVariant, so this tells an absent entry
    // from an empty list or a zero.
    EXPECT_FALSE(before.pcConfig->value("iceServers").isValid());
    EXPECT_FALSE(before.pcConfig->value("iceCandidatePoolSize").isValid());

    for (const bool voiceOnly : {true, false}) {
        SCOPED_TRACE(voiceOnly);
        const RTCSessionOptions options = helper.buildCallOptions(voiceOnly);
        ASSERT_TRUE(options.eventHandlers);
        EXPECT_TRUE(options.extraHeaders.empty());
        EXPECT_EQ(options.pcConfig->value("sdpSemantics").toString(), "unified-plan");
        EXPECT_EQ(options.pcConfig->value("iceTransportPolicy").toString(), "all");
        EXPECT_EQ(options.pcConfig->value("tcpCandidatePolicy").toString(), "enabled");
        EXPECT_TRUE(options.mediaConstraints->value("audio").toBool());
        // The type of this entry changes with the call: plain false for voice, a nested map of
        // limits for video. The branches below read it accordingly.
        const QVariant video = options.mediaConstraints->value("video");
        if (voiceOnly) {
            EXPECT_EQ(video, QVariant(false));
        } else {
            const QVariantMap mandatory = video.toMap().value("mandatory").toMap();
            EXPECT_EQ(mandatory.value("minWidth"), QVariant(QStringLiteral("640")));
            EXPECT_EQ(mandatory.value("minHeight"), QVariant(QStringLiteral("480")));
            EXPECT_EQ(mandatory.value("minFrameRate"), QVariant(QStringLiteral("30")));
            EXPECT_EQ(video.toMap().value("facingMode").toString(), "user");
        }
        // Offer and answer must agree. Audio is asked for in both kinds of call and video only
        // when voiceOnly is false, so true gives OfferToReceiveVideo false.
        for (const QVariantMap &constraints :
             {*options.rtcOfferConstraints, *options.rtcAnswerConstraints}) {
            const QVariantMap mandatory = constraints.value("mandatory").toMap();
            EXPECT_EQ(mandatory.value("OfferToReceiveAudio"), QVariant(true));
            EXPECT_EQ(mandatory.value("OfferToReceiveVideo"), QVariant(!voiceOnly));
        }
        // "optional" is a list of maps. value(0) on an empty list gives an empty QVariant instead
        // of reading out of range, so a missing entry fails the comparison without a crash.
        EXPECT_EQ(options.rtcConstraints.value("optional")
                      .toList()
                      .value(0)
                      .toMap()
                      .value("DtlsSrtpKeyAgreement"),
                  QVariant(true));
        EXPECT_EQ(options.sessionTimersExpires.toInt(), 120);
    }
}

// The .invalid host names never resolve, so the test looks only at what start() sets up: the
// socket address, the parsed uri and the ICE settings handed to later calls.
TEST(FacadeOptions, StartMakesTheSocketOfItsTransportAndFillsTheConnection)
{
    struct Row
    {
        TransportType transport;
        std::string uri;
        std::optional<std::string> webSocketUrl;
        std::string socketUrl;
    };
    // TCP takes its address from the uri's host and adds the default SIP port 5060; WS uses the
    // given URL unchanged. One uri has the "sip:" prefix and the other does not, yet both must
    // come out in the same full form.
    const std::vector<Row> rows = {
        {TransportType::TCP, "sip:alice@pbx.invalid", std::nullopt, "pbx.invalid:5060"},
        {TransportType::WS, "alice@pbx.invalid", "wss://pbx.invalid:8089/ws",
         "wss://pbx.invalid:8089/ws"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.socketUrl);
        TalvenetHelper helper;
        UaSettings settings;
        settings.transportType = row.transport;
        settings.uri = row.uri;
        settings.webSocketUrl = row.webSocketUrl;
        settings.password = "pw";
        settings.iceServers = {{{"urls", "stun:stun.pbx.example.com:3478"}}};
        settings.iceCandidatePoolSize = 2;
        settings.register_ = false;
        runSync(helper.start(settings));
        ASSERT_TRUE(helper.ua());
        EXPECT_EQ(helper.ua()->transport()->socket()->url(), row.socketUrl);
        EXPECT_EQ(helper.ua()->configuration().uri->toString(), "sip:alice@pbx.invalid");
        // Asked for after start(), because the ICE servers and the pool size come from the
        // settings of that start.
        const RTCSessionOptions options = helper.buildCallOptions(true);
        EXPECT_EQ(options.pcConfig->value("iceServers"),
                  QVariant(QVariantList{QVariantMap{{"urls", "stun:stun.pbx.example.com:3478"}}}));
        EXPECT_EQ(options.pcConfig->value("iceCandidatePoolSize").toInt(), 2);
        runSync(helper.stop());
    }
}

TEST(FacadeOptions, CustomOptionsMergeIntoTheCallOptions)
{
    TalvenetHelper helper;
    RTCSessionOptions options = helper.buildCallOptions(true);
    // Nested maps are merged key by key: "video" turns from false to true while "audio" stays, and
    // the transport policy changes while sdpSemantics stays. The key "unknown" is passed over
    // without an error.
    mergeCallOptions(options,
                     QVariantMap{{"mediaConstraints", QVariantMap{{"video", true}}},
                                 {"pcConfig", QVariantMap{{"iceTransportPolicy", "relay"}}},
                                 {"extraHeaders", QStringList{"X-Queue: 7"}},
                                 {"anonymous", true},
                                 {"unknown", 1}});
    EXPECT_EQ(options.mediaConstraints->value("video"), QVariant(true));
    EXPECT_EQ(options.mediaConstraints->value("audio"), QVariant(true));
    EXPECT_EQ(options.pcConfig->value("iceTransportPolicy").toString(), "relay");
    EXPECT_EQ(options.pcConfig->value("sdpSemantics").toString(), "unified-plan");
    // The built options start with no extra headers, so the caller's list is all there is after
    // the merge.
    EXPECT_EQ(options.extraHeaders, (std::vector<std::string>{"X-Queue: 7"}));
    EXPECT_TRUE(options.anonymous);
}

TEST(FacadeOptions, RefreshMethodAndBadStarts)
{
    UaSettings settings;
    // Upper or lower case makes no difference to "invite". The text "re-invite" is not taken as
    // another spelling of it and gives UPDATE.
    for (const auto &[text, method] :
         std::vector<std::pair<std::string, SipMethod>>{{"invite", SipMethod::INVITE},
                                                        {"INVITE", SipMethod::INVITE},
                                                        {"UPDATE", SipMethod::UPDATE},
                                                        {"re-invite", SipMethod::UPDATE}}) {
        settings.sessionTimersRefreshMethod = text;
        EXPECT_EQ(settings.sessionTimersRefreshMethodEnum(), method) << text;
    }

    TalvenetHelper helper;
    settings.transportType = TransportType::WS;
    settings.uri = "alice@pbx.example.com";
    settings.webSocketUrl = "https://pbx.example.com/ws";
    // A web socket URL with the https scheme makes start() throw, and no user agent is left
    // behind.
    EXPECT_THROW(runSync(helper.start(settings)), TypeError);
    EXPECT_EQ(helper.ua(), nullptr);
}
