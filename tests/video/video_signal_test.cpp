// The wire form of video signals and the test for video in an offer.
#include "features/phone/sip_video_sessions.h"
#include "features/phone/video_signal.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace halvestra;

namespace {

// The tests check the JSON codec from both directions and then the search for video in a session
// description. Decoding is tried with broken and unusual bodies, encoding against exact strings,
// and the two together by round trips. The offer test is independent of the codec. This signal,
// with no reason and no flag, is the plainest valid one and serves as the expected value in
// several places.
const VideoSignal kSeen{VideoSignalEvent::seen, std::nullopt, std::nullopt};

// Turns an optional signal into text for failure messages, with "none" standing for a rejected
// body.
std::string show(const std::optional<VideoSignal> &signal)
{
    return signal ? signal->toString().toStdString() : "none";
}

} // namespace

TEST(VideoSignalCodec, DecodesOnlyWellFormedSignals)
{
    const VideoSignal declinedUser{VideoSignalEvent::declined, VideoDeclineReason::user, {}};
    // The marker must be the number 1; 1.0 is the same JSON number, but the string "1" is refused.
    // A camera event needs a real boolean. A decline is more lenient: a missing or unknown reason
    // becomes user, and "outsideNetwork" falls in that group because the wire word is "outside".
    // Fields that don't belong to an event are dropped, so an accepted body with a reason and a
    // flag decodes to a bare accepted.
    const struct
    {
        std::optional<QString> body;
        std::optional<VideoSignal> expected;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(R"({"event":"seen"})"), std::nullopt},
        {QStringLiteral(R"({"halvestraVideo":1,"event":"seen"})"), kSeen},
        {QStringLiteral(R"({"halvestraVideo":1.0,"event":"seen"})"), kSeen},
        {QStringLiteral(R"({"halvestraVideo":2,"event":"seen"})"), std::nullopt},
        {QStringLiteral(R"({"halvestraVideo":"1","event":"seen"})"), std::nullopt},
        {QStringLiteral(R"({"halvestraVideo":1,"event":"waved"})"), std::nullopt},
        {QStringLiteral(R"({"halvestraVideo":1,"event":3})"), std::nullopt},
        {QStringLiteral(R"({"halvestraVideo":1})"), std::nullopt},
        {QStringLiteral(R"({"halvestraVideo":1,"event":"camera"})"), std::nullopt},
        {QStringLiteral(R"({"halvestraVideo":1,"event":"camera","on":"true"})"), std::nullopt},
        {QStringLiteral(R"({"halvestraVideo":1,"event":"camera","on":false})"),
         VideoSignal{VideoSignalEvent::camera, std::nullopt, false}},
        {QStringLiteral(R"({"halvestraVideo":1,"event":"declined"})"), declinedUser},
        {QStringLiteral(R"({"halvestraVideo":1,"event":"declined","reason":"other"})"),
         declinedUser},
        {QStringLiteral(R"({"halvestraVideo":1,"event":"declined","reason":"outside"})"),
         VideoSignal{VideoSignalEvent::declined, VideoDeclineReason::outsideNetwork, {}}},
        {QStringLiteral(R"({"halvestraVideo":1,"event":"declined","reason":"outsideNetwork"})"),
         declinedUser},
        {QStringLiteral(R"({"halvestraVideo":1,"event":"accepted","reason":"camera","on":true})"),
         VideoSignal{VideoSignalEvent::accepted, std::nullopt, std::nullopt}},
        {QStringLiteral(R"({"halvestraVideo":1,"event":"ended","extra":[1,2]})"),
         VideoSignal{VideoSignalEvent::ended, std::nullopt, std::nullopt}},
        {QStringLiteral(R"(halvestraVideo but no JSON)"), std::nullopt},
        {QStringLiteral(R"([{"halvestraVideo":1,"event":"seen"}])"), std::nullopt},
        {QStringLiteral(R"({"halvestraVideo":1,"event":"seen")"), std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VideoSignal::decode(c.body), c.expected)
            << c.body.value_or(QStringLiteral("(none)")).toStdString() << " gave "
            << show(VideoSignal::decode(c.body));
    }
}

TEST(VideoSignalCodec, EncodesCompactlyInKeyOrderAndRoundTrips)
{
    // The strings are compared exactly, so spacing and key order count: the marker first, then the
    // event, then the reason or the flag where the event has one.
    EXPECT_EQ(kSeen.encode(), QStringLiteral(R"({"halvestraVideo":1,"event":"seen"})"));
    EXPECT_EQ(
        (VideoSignal{VideoSignalEvent::declined, VideoDeclineReason::outsideNetwork, {}}).encode(),
        QStringLiteral(R"({"halvestraVideo":1,"event":"declined","reason":"outside"})"));
    EXPECT_EQ((VideoSignal{VideoSignalEvent::camera, std::nullopt, false}).encode(),
              QStringLiteral(R"({"halvestraVideo":1,"event":"camera","on":false})"));
    // The surplus fields are lost in decoding, so encoding the result gives a shorter body than
    // the one received.
    const auto accepted = VideoSignal::decode(
        QStringLiteral(R"({"halvestraVideo":1,"event":"accepted","reason":"camera","on":true})"));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->encode(), QStringLiteral(R"({"halvestraVideo":1,"event":"accepted"})"));
    EXPECT_EQ(kSeen.toString(),
              QStringLiteral(R"(VideoSignal({"halvestraVideo":1,"event":"seen"}))"));

    // The set relies on equality and hashing together. If equality ignored the reason or the flag,
    // some signals would merge and the final count would fall short.
    QSet<VideoSignal> distinct;
    for (const VideoSignalEvent event :
         {VideoSignalEvent::seen, VideoSignalEvent::accepted, VideoSignalEvent::ended}) {
        const VideoSignal signal{event, std::nullopt, std::nullopt};
        EXPECT_EQ(VideoSignal::decode(signal.encode()), signal);
        distinct.insert(signal);
    }
    for (const VideoDeclineReason reason :
         {VideoDeclineReason::user, VideoDeclineReason::outsideNetwork,
          VideoDeclineReason::camera}) {
        // Each reason has to survive its translation to a wire word and back, which also shows
        // that no two reasons share a word.
        const VideoSignal signal{VideoSignalEvent::declined, reason, std::nullopt};
        EXPECT_EQ(VideoSignal::decode(signal.encode()), signal);
        distinct.insert(signal);
    }
    for (const bool on : {true, false}) {
        const VideoSignal signal{VideoSignalEvent::camera, std::nullopt, on};
        EXPECT_EQ(VideoSignal::decode(signal.encode()), signal);
        distinct.insert(signal);
    }
    // Three plain events, three declines and two camera signals make 3 + 3 + 2 = 8 different
    // values.
    EXPECT_EQ(distinct.size(), 8);
}

TEST(VideoOffer, OnlyAVideoLineWithAPortOffersVideo)
{
    // In SDP a port of 0 marks a media line as refused or disabled, so such a line offers nothing.
    // One usable line is enough: with video on ports 0 and 5004 the answer is true. The match must
    // begin at the start of a line and is case-sensitive, so "a=x m=video 9" and "M=VIDEO 9" do
    // not count. A missing description offers no video.
    const struct
    {
        std::optional<QString> sdp;
        bool offers;
    } cases[] = {
        {std::nullopt, false},
        {QStringLiteral("v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"), false},
        {QStringLiteral("v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\nm=video 9 UDP/TLS/RTP/SAVPF "
                        "96\r\n"),
         true},
        {QStringLiteral("v=0\r\nm=audio 9 RTP 111\r\nm=video 0 UDP/TLS/RTP/SAVPF 96\r\n"), false},
        {QStringLiteral("m=video 0 RTP 96\r\nm=video 5004 RTP 97\r\n"), true},
        {QStringLiteral("a=x m=video 9 RTP 96\r\n"), false},
        {QStringLiteral("M=VIDEO 9 RTP 96\r\n"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SipVideoSessions::offersVideo(c.sdp), c.offers)
            << c.sdp.value_or(QStringLiteral("(none)")).toStdString();
}
