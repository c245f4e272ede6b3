#include "platform/webrtc/peer_connection.h"
#include "platform/webrtc/sdp_rewriter.h"
#include "platform/webrtc/video_renderer.h"
#include "platform/webrtc/webrtc_types.h"

#include <gtest/gtest.h>

using namespace halvestra::webrtc;

namespace {

QString lines(std::initializer_list<const char *> list)
{
    QString out;
    for (const char *l : list)
        out += QString::fromLatin1(l) + QLatin1String("\r\n");
    return out;
}

const QString kLocal = lines({
    "v=0",
    "o=- 1 0 IN IP4 0.0.0.0",
    "s=-",
    "t=0 0",
    "a=ice-options:trickle",
    "a=group:BUNDLE audio0 video1",
    "m=audio 9 UDP/TLS/RTP/SAVPF 111",
    "c=IN IP4 0.0.0.0",
    "a=ice-ufrag:u1",
    "a=ice-pwd:p1",
    "a=ice-options:trickle",
    "a=mid:audio0",
    "a=sendrecv",
    "a=rtpmap:111 OPUS/48000/2",
    "a=candidate:1 1 UDP 2015363327 10.0.0.5 50000 typ host",
    "a=candidate:2 1 TCP 1015021823 10.0.0.5 9 typ host tcptype active",
    "a=candidate:3 1 UDP 1677721855 203.0.113.7 61000 typ srflx raddr 10.0.0.5 rport 50000",
    "a=candidate:4 2 UDP 16777214 198.51.100.2 62001 typ relay raddr 0.0.0.0 rport 0",
    "m=video 9 UDP/TLS/RTP/SAVPF 96",
    "c=IN IP4 0.0.0.0",
    "a=mid:video1",
    "a=sendrecv",
    "a=rtpmap:96 VP8/90000",
    "m=video 0 UDP/TLS/RTP/SAVPF 96",
    "c=IN IP4 0.0.0.0",
    "a=mid:video2",
    "a=inactive",
});

} // namespace

TEST(SdpForSip, TakesTheDefaultCandidateDropsTrickleAndEndsCandidates)
{
    const SdpDocument out = SdpDocument::parse(finalizeSdpForSip(kLocal));
    ASSERT_EQ(out.media.size(), 3);
    // The server-reflexive UDP candidate wins over host; component 2 relay does not count.
    EXPECT_EQ(out.media[0].port(), 61000);
    EXPECT_TRUE(out.media[0].lines.contains(QStringLiteral("c=IN IP4 203.0.113.7")));
    // The bundled video section shares the first section's transport.
    EXPECT_EQ(out.media[1].port(), 61000);
    EXPECT_TRUE(out.media[1].lines.contains(QStringLiteral("c=IN IP4 203.0.113.7")));
    // A rejected section stays rejected and untouched.
    EXPECT_EQ(out.media[2].port(), 0);
    EXPECT_FALSE(out.media[2].hasAttribute(QStringLiteral("end-of-candidates")));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(out.media[i].hasAttribute(QStringLiteral("ice-options")));
        EXPECT_EQ(out.media[i].lines.last(), QStringLiteral("a=end-of-candidates"));
    }
    EXPECT_FALSE(out.toString().contains(QStringLiteral("trickle")));
    EXPECT_EQ(out.media[0].attribute(QStringLiteral("rtpmap")), QStringLiteral("111 OPUS/48000/2"));
}

TEST(SdpForSip, PrefersRelayAndWritesIpv6Addresses)
{
    struct Case
    {
        const char *candidates[2];
        int port;
        const char *connection;
    };
    const Case cases[] = {
        {{"a=candidate:1 1 UDP 1 10.0.0.5 5000 typ host",
          "a=candidate:2 1 UDP 2 198.51.100.2 6000 typ relay raddr 1.2.3.4 rport 9"},
         6000,
         "c=IN IP4 198.51.100.2"},
        {{"a=candidate:1 1 TCP 1 10.0.0.5 5000 typ host tcptype passive",
          "a=candidate:2 1 UDP 2 2001:db8::5 7000 typ host"},
         7000,
         "c=IN IP6 2001:db8::5"},
    };
    for (const Case &c : cases) {
        const QString sdp = lines({"v=0", "s=-", "t=0 0", "m=audio 9 UDP/TLS/RTP/SAVPF 111",
                                   "c=IN IP4 0.0.0.0", c.candidates[0], c.candidates[1]});
        const SdpDocument out = SdpDocument::parse(finalizeSdpForSip(sdp));
        EXPECT_EQ(out.media[0].port(), c.port);
        EXPECT_TRUE(out.media[0].lines.contains(QString::fromLatin1(c.connection)))
            << out.toString().toStdString();
    }
}

TEST(RemoteSdp, DirectionsBecomeSendrecvAndAreReported)
{
    const QString sdp =
        lines({"v=0", "s=-", "t=0 0", "a=sendonly", "m=audio 5000 RTP/SAVPF 0 101", "a=mid:a",
               "a=rtpmap:101 telephone-event/8000", "m=video 5002 RTP/SAVPF 96", "a=mid:v",
               "a=inactive", "m=audio 5004 RTP/SAVPF 111", "a=mid:b", "a=recvonly"});
    const NormalizedRemote n = normalizeRemoteSdp(sdp, {});
    ASSERT_EQ(n.media.size(), 3);
    EXPECT_EQ(n.media[0].direction, TransceiverDirection::sendonly); // from the session level
    EXPECT_EQ(n.media[1].direction, TransceiverDirection::inactive);
    EXPECT_EQ(n.media[2].direction, TransceiverDirection::recvonly);
    ASSERT_TRUE(n.media[0].telephoneEvent.has_value());
    EXPECT_EQ(*n.media[0].telephoneEvent, (TelephoneEvent{101, 8000}));
    const SdpDocument out = SdpDocument::parse(n.sdp);
    EXPECT_FALSE(out.sessionDirection().has_value());
    for (const SdpMedia &m : out.media)
        EXPECT_EQ(m.direction(), TransceiverDirection::sendrecv);
}

TEST(RemoteSdp, RejectedSectionsGetTransportAndMissingMidsAreFilled)
{
    const QString sdp = lines({"v=0", "s=-", "t=0 0", "m=audio 5000 UDP/TLS/RTP/SAVPF 111",
                               "a=ice-ufrag:uf", "a=ice-pwd:pw", "a=fingerprint:sha-256 AA:BB",
                               "a=setup:active", "a=rtcp-mux", "a=rtpmap:111 opus/48000/2",
                               "m=video 0 UDP/TLS/RTP/SAVPF 96", "a=rtpmap:96 VP8/90000"});
    const NormalizedRemote n =
        normalizeRemoteSdp(sdp, {QStringLiteral("audio0"), QStringLiteral("video1")});
    EXPECT_EQ(n.media[0].mid, QStringLiteral("audio0"));
    EXPECT_EQ(n.media[1].mid, QStringLiteral("video1"));
    EXPECT_EQ(n.media[1].port, 0);
    const SdpDocument out = SdpDocument::parse(n.sdp);
    const SdpMedia &video = out.media[1];
    EXPECT_EQ(video.port(), 9);
    EXPECT_EQ(video.attribute(QStringLiteral("ice-ufrag")), QStringLiteral("uf"));
    EXPECT_EQ(video.attribute(QStringLiteral("fingerprint")), QStringLiteral("sha-256 AA:BB"));
    EXPECT_EQ(video.attribute(QStringLiteral("setup")), QStringLiteral("active"));
    EXPECT_TRUE(video.hasAttribute(QStringLiteral("rtcp-mux")));
    // Without local mids the position stands in.
    EXPECT_EQ(normalizeRemoteSdp(sdp, {}).media[1].mid, QStringLiteral("1"));
}

TEST(RemoteSdp, ActpassReofferKeepsThePassiveRole)
{
    const QString sdp = lines({"v=0", "s=-", "t=0 0", "m=audio 5000 UDP/TLS/RTP/SAVPF 111",
                               "a=mid:0", "a=setup:actpass"});
    EXPECT_TRUE(normalizeRemoteSdp(sdp, {}, QStringLiteral("passive"))
                    .sdp.contains(QStringLiteral("a=setup:active")));
    EXPECT_TRUE(normalizeRemoteSdp(sdp, {}, QStringLiteral("active"))
                    .sdp.contains(QStringLiteral("a=setup:actpass")));
}

TEST(TelephoneEvents, AddedOnAFreePayloadTypeAndFoundByRate)
{
    SdpMedia m{{QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 111 101"),
                QStringLiteral("a=rtpmap:111 OPUS/48000/2"),
                QStringLiteral("a=rtpmap:101 telephone-event/8000"),
                QStringLiteral("a=candidate:1 1 UDP 1 127.0.0.1 5 typ host")}};
    EXPECT_EQ(telephoneEventOf(m, 48000), (TelephoneEvent{101, 8000}));
    const TelephoneEvent added = addTelephoneEvent(m, 48000);
    EXPECT_EQ(added, (TelephoneEvent{96, 48000})); // 101 is taken
    EXPECT_EQ(m.formats(),
              (QStringList{QStringLiteral("111"), QStringLiteral("101"), QStringLiteral("96")}));
    EXPECT_EQ(telephoneEventOf(m, 48000), added);
    EXPECT_TRUE(m.lines.last().startsWith(QLatin1String("a=candidate:")));
    removeFormat(m, QStringLiteral("96"));
    EXPECT_EQ(telephoneEventOf(m, 48000), (TelephoneEvent{101, 8000}));
    EXPECT_FALSE(m.hasAttribute(QStringLiteral("fmtp")));
}

TEST(Directions, AnswerIsWhatBothSidesAllow)
{
    using D = TransceiverDirection;
    struct Case
    {
        D local, offered, answer;
    };
    const Case cases[] = {
        {D::sendrecv, D::sendrecv, D::sendrecv}, {D::sendrecv, D::sendonly, D::recvonly},
        {D::sendrecv, D::recvonly, D::sendonly}, {D::sendrecv, D::inactive, D::inactive},
        {D::recvonly, D::sendrecv, D::recvonly}, {D::sendonly, D::sendonly, D::inactive},
        {D::inactive, D::sendrecv, D::inactive}, {D::stopped, D::sendrecv, D::inactive},
    };
    for (const Case &c : cases)
        EXPECT_EQ(answerDirection(c.local, c.offered), c.answer)
            << toWire(c.local).toStdString() << " / " << toWire(c.offered).toStdString();
}

TEST(IceServers, ConfigurationMapAndWebrtcbinUris)
{
    const QVariantMap map{
        {QStringLiteral("sdpSemantics"), QStringLiteral("unified-plan")},
        {QStringLiteral("iceTransportPolicy"), QStringLiteral("relay")},
        {QStringLiteral("iceServers"),
         QVariantList{
             QVariantMap{{QStringLiteral("urls"),
                          QVariantList{QStringLiteral("stun:stun.example.org:3478")}}},
             QVariantMap{{QStringLiteral("urls"), QStringLiteral("turns:turn.example.org")},
                         {QStringLiteral("username"), QStringLiteral("u:1")},
                         {QStringLiteral("credential"), QStringLiteral("p@ss/%3A")}},
             QStringLiteral("not a server"), QVariantMap{}}}};
    const PeerConnectionConfig config = PeerConnectionConfig::fromMap(map);
    EXPECT_EQ(config.iceTransportPolicy, IceTransportPolicy::relay);
    ASSERT_EQ(config.iceServers.size(), 2);
    EXPECT_EQ(stunServerUri(config.iceServers[0].urls[0]),
              QStringLiteral("stun://stun.example.org:3478"));
    const IceServer &turn = config.iceServers[1];
    EXPECT_EQ(turnServerUri(turn.urls[0], turn.username, turn.credential),
              QStringLiteral("turns://u%3A1:p%40ss%2F%253A@turn.example.org:5349"));
    EXPECT_EQ(turnServerUri(QStringLiteral("turn:[2001:db8::1]:3479?transport=tcp"),
                            QStringLiteral("u"), QStringLiteral("p")),
              QStringLiteral("turn://u:p@[2001:db8::1]:3479"));
    EXPECT_TRUE(stunServerUri(QStringLiteral("turn:x:1")).isEmpty());
    EXPECT_TRUE(turnServerUri(QStringLiteral("http://x"), {}, {}).isEmpty());
    EXPECT_TRUE(stunServerUri(QStringLiteral("stun:host:99999")).isEmpty());
}

TEST(OfferConstraints, ReceiveFlagsAtTopLevelOrMandatory)
{
    EXPECT_TRUE(OfferOptions::fromConstraints(
                    {{QStringLiteral("mandatory"),
                      QVariantMap{{QStringLiteral("OfferToReceiveVideo"), true}}}})
                    .offerToReceiveVideo);
    const OfferOptions o = OfferOptions::fromConstraints(
        {{QStringLiteral("offerToReceiveAudio"), true},
         {QStringLiteral("mandatory"),
          QVariantMap{{QStringLiteral("OfferToReceiveVideo"), false}}}});
    EXPECT_TRUE(o.offerToReceiveAudio);
    EXPECT_FALSE(o.offerToReceiveVideo);
}

TEST(VideoView, CoverCropsTheMiddleOfTheFrame)
{
    EXPECT_EQ(VideoView::coverSource({640, 480}, {320, 240}), QRect(0, 0, 640, 480));
    EXPECT_EQ(VideoView::coverSource({640, 480}, {480, 480}), QRect(80, 0, 480, 480));
    EXPECT_EQ(VideoView::coverSource({640, 480}, {104, 148}), QRect(151, 0, 337, 480));
    EXPECT_TRUE(VideoView::coverSource({0, 0}, {10, 10}).isNull());
}
