/*
 * Checks which haptic requests each call step makes, using a feedback that records them instead of
 * vibrating. The first tests build the call haptics directly on the recorder; the last goes
 * through the providers for each listed system, with the recorder and then without it.
 */
#include "features/phone/call_haptics.h"
#include "platform/haptics/haptic_feedback.h"
#include "runtime/platform_capabilities.h"

#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

class RecordingFeedback final : public HapticFeedback
{
public:
    // Grows together with `at`: the time at an index belongs to the request at the same index.
    QStringList requests;
    // Started only by the test that compares times; the others leave `at` unread.
    QElapsedTimer clock;
    QList<qint64> at;

    void impact(HapticImpact strength) override
    {
        // Indexed by the enumerator's value, so the order must follow HapticImpact.
        static const char *names[] = {"heavy", "medium", "light"};
        record(QString::fromLatin1(names[int(strength)]));
    }
    void selectionClick() override { record(QStringLiteral("selection")); }

private:
    void record(const QString &request)
    {
        requests.append(request);
        at.append(clock.elapsed());
    }
};

} // namespace

TEST(CallHaptics, OnePatternPerCallStep)
{
    const struct
    {
        CallHaptic haptic;
        QStringList requests;
    } cases[] = {
        {CallHaptic::connected, {"heavy"}},
        {CallHaptic::ended, {"medium"}},
        {CallHaptic::changed, {"light"}},
        {CallHaptic::key, {"selection"}},
    };
    for (const auto &c : cases) {
        auto feedback = std::make_shared<RecordingFeedback>();
        // The temporary is gone after this line, so the request must have been made within play().
        SystemCallHaptics(feedback).play(c.haptic);
        EXPECT_EQ(feedback->requests, c.requests) << int(c.haptic);
    }
}

TEST(CallHaptics, FailedPlaysASecondHeavyImpactLater)
{
    auto feedback = std::make_shared<RecordingFeedback>();
    feedback->clock.start();
    {
        // The haptics may go before the second impact: it is scheduled, nothing waits for it.
        SystemCallHaptics haptics(feedback);
        haptics.play(CallHaptic::failed);
    }
    // Only the first impact is made at once; the second comes after the haptics object has been
    // destroyed.
    EXPECT_EQ(feedback->requests, QStringList{"heavy"});
    ASSERT_TRUE(waitUntil([&] { return feedback->requests.size() == 2; }));
    EXPECT_EQ(feedback->requests, (QStringList{"heavy", "heavy"}));
    // Compares the two recorded times, so a slow wait above cannot make the gap look longer.
    EXPECT_GE(feedback->at.at(1) - feedback->at.at(0), 140);
}

class CallHapticsOnEveryOs : public ::testing::TestWithParam<AppOs>
{};

TEST_P(CallHapticsOnEveryOs, ProviderPlaysOverTheMachinesFeedback)
{
    auto feedback = std::make_shared<RecordingFeedback>();
    ProviderContainer container(
        {platformCapabilitiesProvider.overrideWithValue({GetParam()}),
         hapticFeedbackProvider.overrideWithValue(std::shared_ptr<HapticFeedback>(feedback))});
    container.read(callHapticsProvider)->play(CallHaptic::key);
    EXPECT_EQ(feedback->requests, QStringList{"selection"});

    // This machine has no haptic hardware: the requests are accepted and do nothing.
    ProviderContainer plain({platformCapabilitiesProvider.overrideWithValue({GetParam()})});
    // Without an override the provider itself has to choose the feedback that does nothing.
    EXPECT_NE(dynamic_cast<NoHapticFeedback *>(plain.read(hapticFeedbackProvider).get()), nullptr);
    // This step also schedules a second impact, and the test ends without waiting for it.
    plain.read(callHapticsProvider)->play(CallHaptic::failed);
}

// The last argument names each case after its system, so the wire names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllOs, CallHapticsOnEveryOs,
                         ::testing::Values(AppOs::ios, AppOs::android, AppOs::macos,
                                           AppOs::windows),
                         [](const auto &info) { return toWire(info.param).toStdString(); });
