/*
 * Runs the push wake gateway, the lock screen gateway and the push registration once for each
 * listed operating system and expects the same quiet behaviour from them. A test reads its object
 * from a container in which the platform and the secure storage are overridden, then runs the
 * returned tasks to their end. The storage is shared with the test, which can so plant a marker
 * and see what became of it.
 */
#include "features/auth/push_registrations.h"
#include "platform/lock_screen/lock_screen_gateway.h"
#include "platform/push/push_wake_gateway.h"
#include "runtime/platform_capabilities.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"

#include "support/run_sync.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvestra;

class PushAndLockScreenOnEveryOs : public ::testing::TestWithParam<AppOs>
{
protected:
    // Must be declared before the container, whose overrides copy this pointer while it is being
    // initialised.
    std::shared_ptr<InMemorySecureKeyValueStorage> storage =
        std::make_shared<InMemorySecureKeyValueStorage>();
    ProviderContainer container{{platformCapabilitiesProvider.overrideWithValue({GetParam()}),
                                 secureKeyValueStorageProvider.overrideWithValue(
                                     std::shared_ptr<SecureKeyValueStorage>(storage))}};
};

TEST_P(PushAndLockScreenOnEveryOs, PushWakeIsInert)
{
    const auto gateway = container.read(pushWakeGatewayProvider);
    QSignalSpy wakes(gateway.get(), &PushWakeGateway::wake);
    QSignalSpy cancellations(gateway.get(), &PushWakeGateway::cancellation);
    QSignalSpy tokens(gateway.get(), &PushWakeGateway::tokenChanged);
    QSignalSpy connections(gateway.get(), &PushWakeGateway::callConnected);
    QSignalSpy endings(gateway.get(), &PushWakeGateway::callEnded);

    EXPECT_TRUE(runSync(gateway->takePending()).isEmpty());
    // Gives events already queued the chance to be delivered, so a late signal would still be
    // counted below.
    QCoreApplication::processEvents();
    EXPECT_EQ(wakes.count() + cancellations.count() + tokens.count() + connections.count() +
                  endings.count(),
              0);
    EXPECT_EQ(container.read(pushWakeGatewayProvider), gateway) << "one gateway for the run";
}

TEST_P(PushAndLockScreenOnEveryOs, LockScreenAnswersAtOnce)
{
    const auto gateway = container.read(lockScreenGatewayProvider);
    // Completed when made: nothing to wait for before the transfer picker opens.
    auto unlock = gateway->askToUnlock();
    // Has to be asked before the task is moved into runSync.
    EXPECT_TRUE(unlock.isReady());
    EXPECT_TRUE(runSync(std::move(unlock)));
    auto show = gateway->showOverLockScreen(true);
    EXPECT_TRUE(show.isReady());
    runSync(std::move(show));
}

TEST_P(PushAndLockScreenOnEveryOs, PushRegistrationSyncsNothingAndForgetsItsMarker)
{
    const QString marker = QStringLiteral("halvestra.push.synced_token");
    const auto registration = container.read(pushRegistrationProvider);
    runSync(registration->forget()); // nothing stored: no error

    // Written past the registration, so that sync finds a marker it could change and forget has
    // one to remove.
    runSync(storage->write(marker, QStringLiteral("token")));
    auto sync = registration->sync();
    EXPECT_TRUE(sync.isReady());
    runSync(std::move(sync));
    EXPECT_EQ(runSync(storage->read(marker)), QStringLiteral("token")) << "sync writes nothing";

    runSync(registration->forget());
    EXPECT_EQ(runSync(storage->read(marker)), std::nullopt);
}

// The wire name of the system becomes the test's suffix, which GoogleTest requires to be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllOs, PushAndLockScreenOnEveryOs,
                         ::testing::Values(AppOs::ios, AppOs::android, AppOs::macos,
                                           AppOs::windows),
                         [](const auto &info) { return toWire(info.param).toStdString(); });
