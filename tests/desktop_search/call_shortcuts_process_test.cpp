// The real halvestra registered at Kamailio: a colleague's call is answered with Ctrl+Shift+A
// and ended with Ctrl+Shift+E, typed through the X server.
#include "platform/api/pbx_tls.h"
#include "platform/keychain/platform_secure_key_value_storage.h"
#include "platform/session/secure_session_store.h"

#include "support/app_process/app_process.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_phone.h"
#include "support/phone_network/phone_network.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include "talvenet/grammar/grammar.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

// Runs the app as a process of its own against a fake PBX and a local phone network, and steers a
// call with key chords from xdotool. SetUp starts the network, connects extension 101 to the fake
// PBX and stores a session; only then may a test call start(), as no step signs in by hand.
// typeUntil judges a chord by what the other phone hears, not by the app's own state. TearDown
// stops the app before it clears the stored session and takes the network down.
class CallShortcutsProcess : public AppProcessTest
{
protected:
    FakePbx pbx;
    std::unique_ptr<FakePbxPhone> routes;
    std::unique_ptr<PhoneNetwork> network;
    // Set as the last step of SetUp. GoogleTest runs TearDown even after a skipped or failed
    // SetUp, and this flag keeps it from clearing a session that was not stored.
    bool ready = false;

    void SetUp() override
    {
        if (!requireDisplay(true))
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is missing (scripts/setup.sh installs it)";
        if (!PhoneNetwork::available())
            GTEST_SKIP() << "kamailio or openssl is not installed";
        talvenet::Grammar::setOutputSink([](std::string_view) {});
        network = std::make_unique<PhoneNetwork>();
        // A failed assertion returns from SetUp at once, so nothing is stored and ready stays
        // false.
        ASSERT_TRUE(network->start()) << network->kamailio().log().toStdString();
        routes = std::make_unique<FakePbxPhone>(pbx);
        network->provision(*routes, QStringLiteral("101"));
        storeSession();
        ready = true;
    }
    void TearDown() override
    {
        stop();
        if (ready)
            clearSession();
        routes.reset();
        network.reset();
        talvenet::Grammar::setOutputSink(nullptr);
    }

    void storeSession()
    {
        pbx.sessions.insert(QStringLiteral("t0k"), QStringLiteral("dev-1"));
        PlatformSecureKeyValueStorage storage;
        // The storage lives on the stack, so the shared pointer gets a deleter that does nothing;
        // the default one would delete a local object. The storage is declared first and so
        // outlives the store.
        SecureSessionStore store(
            std::shared_ptr<SecureKeyValueStorage>(&storage, [](SecureKeyValueStorage *) {}));
        runSync(store.write({pbx.apiUrl(), QStringLiteral("t0k")}));
        PbxTrust trust;
        trust.tlsPin = *certificatePin(QString::fromLatin1(pbx.authorityPem));
        trust.authority = QString::fromLatin1(pbx.authorityPem);
        runSync(store.writeTrust(trust));
    }
    static void clearSession()
    {
        PlatformSecureKeyValueStorage storage;
        SecureSessionStore store(
            std::shared_ptr<SecureKeyValueStorage>(&storage, [](SecureKeyValueStorage *) {}));
        runSync(store.clear());
        runSync(store.clearTrust());
        runSync(storage.remove(QStringLiteral("halvestra.session.identity")));
    }
    // Types the chord into the app's window through XTEST until the peer hears the effect.
    template<typename Heard>
    bool typeUntil(const QString &window, const QString &chord, Heard heard)
    {
        return waitUntil(
            [&] {
                // The effect is checked before each round, so a chord that has already worked is
                // not typed again. Otherwise the window gets the focus and the chord, and the peer
                // has 3 s to hear it before the next round, for 30 s in all.
                if (heard())
                    return true;
                run(QStringLiteral("xdotool"), {"windowfocus", "--sync", window});
                run(QStringLiteral("xdotool"), {"key", "--clearmodifiers", chord});
                return waitUntil(heard, 3s);
            },
            30s);
    }
};

TEST_F(CallShortcutsProcess, CtrlShiftAAnswersAndCtrlShiftEEndsAColleaguesCall)
{
    start();
    QString window;
    // The polling lambda also assigns the window, so the id that ended the wait is the one the
    // chords go to.
    ASSERT_TRUE(waitUntil([&] { return !(window = mappedWindow()).isEmpty(); }, 20s));
    ASSERT_TRUE(waitUntil([&] { return network->kamailio().log().contains("au=<101-a1>"); }, 30s))
        << network->kamailio().log().toStdString();

    auto alice = network->peer("alice", 880);
    alice->autoAnswer = false;
    ASSERT_TRUE(network->registered(*alice)) << network->kamailio().log().toStdString();
    EXPECT_TRUE(runSync(alice->helper->call("101", true)));
    // The answer chord has something to act on only once the call is in progress at the app.
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:PROGRESS"); }, 20s))
        << network->kamailio().log().toStdString();

    EXPECT_TRUE(typeUntil(window, QStringLiteral("ctrl+shift+a"), [&] {
        return alice->hears("call:CONFIRMED");
    })) << network->kamailio().log().toStdString();
    EXPECT_TRUE(typeUntil(window, QStringLiteral("ctrl+shift+e"), [&] {
        return alice->hears("call:ENDED");
    })) << network->kamailio().log().toStdString();
    // A crash would end the call as well, so the process must still be running.
    EXPECT_EQ(app.state(), QProcess::Running);
}
