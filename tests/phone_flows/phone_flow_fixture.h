#pragma once

// The phone controller of a signed-in app on the real engine: provisioned by the fake PBX over
// pinned TLS, registered at Kamailio, with peers of our stack and sipp as the other parties.
#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_phone.h"
#include "support/kamailio/sipp_runner.h"
#include "support/phone/scripted_lifecycle.h"
#include "support/phone_network/phone_network.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include "features/phone/phone_controller.h"
#include "features/phone/phone_media_setup.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "runtime/async/unawaited.h"
#include "runtime/platform_capabilities.h"
#include "talvenet/grammar/grammar.h"

#include <gtest/gtest.h>

constexpr auto kWait = std::chrono::seconds(20);

using talvenet::testing::FacadePhone;

class PhoneFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PhoneNetwork::available())
            GTEST_SKIP() << "kamailio or openssl is not installed";
        talvenet::Grammar::setOutputSink([](std::string_view) {});
        network = std::make_unique<PhoneNetwork>();
        ASSERT_TRUE(network->start()) << network->kamailio().log().toStdString();
        app = std::make_unique<SignedInApp>(std::vector<halvestra::ProviderOverride>{
            halvestra::phoneMediaSetupProvider.overrideWithValue(PhoneNetwork::engineMedia()),
            halvestra::platformCapabilitiesProvider.overrideWithValue(
                halvestra::PlatformCapabilities{halvestra::AppOs::macos}),
            halvestra::appLifecycleProvider.overrideWithValue(
                std::static_pointer_cast<halvestra::AppLifecycle>(lifecycle)),
        });
        routes = std::make_unique<FakePbxPhone>(app->pbx);
        routes->now = [clock = app->clock] { return clock->now(); };
        network->provision(*routes, QStringLiteral("101"));
    }
    void TearDown() override
    {
        routes.reset();
        app.reset();
        talvenet::Grammar::setOutputSink(nullptr);
    }

    halvestra::PhoneController *phone()
    {
        return app->container->read(halvestra::phoneControllerProvider);
    }
    halvestra::PhoneStatus status() { return phone()->state().status; }
    bool reaches(halvestra::PhoneStatus wanted)
    {
        return waitUntil([&] { return status() == wanted; }, kWait);
    }
    bool online()
    {
        phone();
        app->signIn();
        return reaches(halvestra::PhoneStatus::ready);
    }
    std::unique_ptr<FacadePhone> colleague(const std::string &user)
    {
        auto peer = network->peer(user, 880);
        EXPECT_TRUE(network->registered(*peer)) << network->kamailio().log().toStdString();
        return peer;
    }
    void call(const QString &number)
    {
        halvestra::unawaited(phone()->call(number), halvestra::ignoreTaskError);
    }

    // sipp registered at Kamailio as bob from a port of its own, for the scenarios that play bob.
    QString registerSippAsBob()
    {
        const QString port = QString::number(talvenet::testing::freeUdpPort());
        const auto registered =
            talvenet::testing::runSipp(talvenet::testing::sippScenario(QStringLiteral("reg.xml")),
                                       network->kamailio().sipPort(), {"-p", port});
        EXPECT_EQ(registered.exitCode, 0) << registered.output.toStdString();
        return port;
    }

    // Unknown until a test reports a state, as in a run whose window has not been shown yet.
    std::shared_ptr<ScriptedLifecycle> lifecycle = std::make_shared<ScriptedLifecycle>();
    std::unique_ptr<PhoneNetwork> network;
    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<FakePbxPhone> routes;
};
