// The engine registers as a provisioned phone at Kamailio over the WSS pinned to the PBX's CA:
// what its REGISTER carries, one binding per device across starts, renewed credentials taken,
// and a stop that un-registers in silence.
#include "engine_fixture.h"

#include "features/phone/sip_instance_id.h"

#include <QRegularExpression>

using namespace halvestra;
using talvenet::testing::LogCapture;

namespace {

// Kamailio's notes of the REGISTERs it accepted (one line each).
QStringList registerings(PhoneNetwork &network)
{
    static const QRegularExpression line(QStringLiteral("registering [^\\n]*"));
    QStringList found;
    QRegularExpressionMatchIterator it =
        line.globalMatch(QString::fromUtf8(network.kamailio().log()));
    while (it.hasNext())
        found << it.next().captured(0);
    return found;
}

// The instances of bindings Kamailio's last 200 to a REGISTER lists.
QStringList instancesInLastRegisterOk(const LogCapture &log)
{
    std::string last;
    for (const talvenet::LogEvent &event : log.events())
        if (event.message.find("received text message:") == 0 &&
            event.message.find("SIP/2.0 200") != std::string::npos &&
            event.message.find(" REGISTER\r\n") != std::string::npos)
            last = event.message;
    static const QRegularExpression instance(QStringLiteral("\\+sip\\.instance=\"<([^>]*)>\""));
    QStringList found;
    QRegularExpressionMatchIterator it = instance.globalMatch(QString::fromStdString(last));
    while (it.hasNext())
        found << it.next().captured(1);
    return found;
}

} // namespace

class EngineRegistrationTest : public EngineTest
{};

TEST_F(EngineRegistrationTest, RegistersTheProvisionedAccountInTheSipDomain)
{
    ASSERT_TRUE(online()) << network->kamailio().log().toStdString();
    EXPECT_EQ(count<EngineRegistered>(), 1);
    EXPECT_EQ(count<EngineRegistrationFailed>(), 0);
    ASSERT_FALSE(registerings(*network).isEmpty()) << network->kamailio().log().toStdString();
    EXPECT_EQ(registerings(*network).last(),
              QStringLiteral("registering from=<sip:101@sip.halvestra> to=<sip:101@sip.halvestra> "
                             "au=<101-a1> ua=<Halvestra Employee Mobile> expires=<60>"));
    EXPECT_TRUE(engine->onCompanyNetwork()) << "no ICE servers: inside the company network";
}

TEST_F(EngineRegistrationTest, OneInstanceIdPerDeviceKeepsOneBinding)
{
    LogCapture wire;
    ASSERT_TRUE(online());
    const std::optional<QString> stored = storage->values.value(kSipInstanceIdKey);
    ASSERT_TRUE(stored && !stored->isEmpty());
    EXPECT_EQ(instancesInLastRegisterOk(wire), QStringList{"urn:uuid:" + *stored});

    // A restart, and a new engine of the same device (the app started again), refresh it.
    ASSERT_TRUE(online());
    EXPECT_EQ(instancesInLastRegisterOk(wire), QStringList{"urn:uuid:" + *stored});
    log.reset();
    engine = makeEngine();
    ASSERT_TRUE(online());
    EXPECT_EQ(instancesInLastRegisterOk(wire), QStringList{"urn:uuid:" + *stored});
}

TEST_F(EngineRegistrationTest, RenewedCredentialsRegisterUnderTheNewUserName)
{
    ASSERT_TRUE(online());
    PhoneCredentials renewed = network->credentials(QStringLiteral("101"), QStringLiteral("r2"));
    renewed.iceServers = {{{"urls", "stun:127.0.0.1:3478"}, {"username", ""}, {"credential", ""}}};
    engine->updateCredentials(renewed);
    // Kamailio checks the new name with the new password: the refresh is accepted at once.
    ASSERT_TRUE(waitUntil(
        [&] { return registerings(*network).last().contains(QStringLiteral("au=<101-r2>")); },
        kWait))
        << network->kamailio().log().toStdString();
    EXPECT_FALSE(
        waitUntil([&] { return count<EngineRegistrationFailed>() > 0; }, std::chrono::seconds(1)))
        << "no challenge loop";
    EXPECT_TRUE(engine->isRegistered());
    EXPECT_FALSE(engine->onCompanyNetwork());
    EXPECT_EQ(engine->uaSettings()->iceServers.size(), 1u);
}

TEST_F(EngineRegistrationTest, StopUnregistersAndNothingFollows)
{
    ASSERT_TRUE(online());
    const qsizetype events = log->events.size();
    engine->stop();
    EXPECT_FALSE(engine->isRegistered());
    ASSERT_TRUE(waitUntil(
        [&] { return registerings(*network).last().endsWith(QStringLiteral("expires=<0>")); },
        kWait))
        << network->kamailio().log().toStdString();
    EXPECT_EQ(log->events.size(), events);
    // Stopped, the engine has no calls and changes nothing.
    engine->updateCredentials(network->credentials(QStringLiteral("101"), QStringLiteral("r3")));
    EXPECT_FALSE(runSync(engine->dial(QStringLiteral("201"))));
    EXPECT_EQ(log->events.size(), events);
}

TEST_F(EngineRegistrationTest, KamailioGoneIsADisconnect)
{
    ASSERT_TRUE(online());
    network->kamailio().stop();
    ASSERT_TRUE(waitFor<EngineDisconnected>());
}
