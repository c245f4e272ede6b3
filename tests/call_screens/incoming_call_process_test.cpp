// The real halvestra executable on the test display, signed in to the fake PBX: it provisions its
// phone, registers at Kamailio, and a colleague's call shows in the desktop's call dock, which is
// photographed through the X server.

#include "support/app_process/app_process.h"
#include "support/app_process/stored_app_session.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_phone.h"
#include "support/phone_network/phone_network.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include "talvenet/grammar/grammar.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

QString artefact(const QString &name)
{
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/calls");
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

// The share of the strip along the window's foot, where the desktop docks its call, that
// differs between two photographs of the same window.
double footChange(const QImage &before, const QImage &after)
{
    constexpr int strip = 64;
    if (before.size() != after.size() || before.height() < strip)
        return 0;
    const auto differs = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) >
               30;
    };
    qint64 changed = 0;
    qint64 all = 0;
    for (int y = before.height() - strip; y < before.height(); y += 2) {
        for (int x = 0; x < before.width(); x += 4, ++all) {
            if (differs(before.pixelColor(x, y), after.pixelColor(x, y)))
                ++changed;
        }
    }
    return all ? double(changed) / double(all) : 0;
}

} // namespace

class IncomingCallProcess : public AppProcessTest
{
protected:
    FakePbx pbx;
    std::unique_ptr<FakePbxPhone> routes;
    std::unique_ptr<PhoneNetwork> network;

    void SetUp() override
    {
        if (!requireDisplay(true))
            return;
        if (!PhoneNetwork::available())
            GTEST_SKIP() << "kamailio or openssl is not installed";
        talvenet::Grammar::setOutputSink([](std::string_view) {});
        network = std::make_unique<PhoneNetwork>();
        ASSERT_TRUE(network->start()) << network->kamailio().log().toStdString();
        routes = std::make_unique<FakePbxPhone>(pbx);
        network->provision(*routes, QStringLiteral("101"));
        // A session the fake PBX knows, pinned to its CA, as an earlier sign-in left it.
        storeAppSession(pbx);
    }
    void TearDown() override
    {
        stop();
        clearAppSession();
        routes.reset();
        network.reset();
        talvenet::Grammar::setOutputSink(nullptr);
    }

    static QImage photograph(const QString &window, const QString &name)
    {
        return AppProcessTest::photograph(window, artefact(name));
    }
};

TEST_F(IncomingCallProcess, AColleaguesCallShowsInTheCallDock)
{
    start();
    QString window;
    ASSERT_TRUE(waitUntil([&] { return !(window = mappedWindow()).isEmpty(); }, 20s));
    // The app provisions its phone and registers with the account the PBX handed out.
    ASSERT_TRUE(waitUntil([&] { return network->kamailio().log().contains("au=<101-a1>"); }, 30s))
        << network->kamailio().log().toStdString();
    const QImage before = photograph(window, QStringLiteral("process-before-call.png"));
    ASSERT_FALSE(before.isNull());

    auto alice = network->peer("alice", 880);
    alice->autoAnswer = false;
    ASSERT_TRUE(network->registered(*alice)) << network->kamailio().log().toStdString();
    EXPECT_TRUE(runSync(alice->helper->call("101", true)));
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:PROGRESS"); }, 20s))
        << "the app rings: " << network->kamailio().log().toStdString();
    QImage shot;
    EXPECT_TRUE(waitUntil(
        [&] {
            shot = photograph(window, QStringLiteral("process-incoming-call.png"));
            // Unfocused, the window turns into the compact incoming form: the dock alone. Else
            // the dock at the foot of the calls column (a quarter of the wide window) shows it.
            return !shot.isNull() &&
                   (shot.size() == QSize(384, 204) || footChange(before, shot) > 0.1);
        },
        20s));
    // alice gives up: the app's ringing ends with her CANCEL.
    alice->call->hangup();
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:FAILED"); }, 20s));
    EXPECT_EQ(app.state(), QProcess::Running);
}
