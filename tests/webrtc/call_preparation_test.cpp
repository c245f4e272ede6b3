// Preparing for calls runs on a pool thread while the phone may already be calling: both make the
// same elements and want the same DTLS certificate at once.
#include "call_fixture.h"

#include <gtest/gtest.h>

using namespace webrtc_test;
using namespace std::chrono_literals;

TEST(WebRtcCallPreparation, CallMadeWhilePreparingConnectsAndPreparationEndsOnce)
{
    const QFuture<void> preparing = WebRtcEngine::prepareForCalls();
    CallSide a(440), b(880);
    a.addMicrophone();
    b.addMicrophone();
    negotiate(a, b);
    ASSERT_TRUE(
        waitUntil([&] { return a.received.size() > 24000 && b.received.size() > 24000; }, 10s));
    EXPECT_GT(tonePower(a.received, a.received.size() - 9600, 880), 1e-4);
    EXPECT_GT(tonePower(b.received, b.received.size() - 9600, 440), 1e-4);

    ASSERT_TRUE(waitUntil([&] { return preparing.isFinished(); }, 10s));
    // Going online again finds the work done.
    EXPECT_TRUE(WebRtcEngine::prepareForCalls().isFinished());
}
