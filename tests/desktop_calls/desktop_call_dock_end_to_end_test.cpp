// The call dock and its panels end to end in the app's root view over the real phone engine:
// keys to the peer and to the consulted party, the attended and the blind transfer, adding a
// person, and this side as the consulted party of a colleague's attended transfer, with
// colleagues of our own stack as the other parties.
#include "call_screens/end_to_end_fixture.h"

#include "app/desktop/desktop_call_dock.h"
#include "app/desktop/desktop_keypad_panel.h"
#include "app/desktop/desktop_transfer_panel.h"
#include "app/screens/call/live_call_status.h"
#include "talvenet/incoming_message.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

using namespace halvestra;
using talvenet::testing::FacadePhone;

namespace {

// The app's microphone tone, and the two colleagues' own.
constexpr double kAppTone = 440;
constexpr double kOlaTone = 880;
constexpr double kBartekTone = 660;

// Over one second of wall time the peer hears `hz` far above `other`.
bool hearsOver(FacadePhone &peer, double hz, double other)
{
    const std::size_t from = peer.received.size();
    const double tone = peerPowerOver(peer, hz, 1000);
    return tone > 1e-6 && tone > 100 * talvenet::testing::tonePower(peer.received, from, other);
}

} // namespace

class DesktopDockEndToEndTest : public CallScreensEndToEndTest
{
protected:
    std::unique_ptr<FacadePhone> ola;
    std::unique_ptr<FacadePhone> bartek;

    // Ola (102) answers the app's call; Bartek (202) is there to be consulted or added.
    void SetUp() override
    {
        CallScreensEndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ola = colleague("102", kOlaTone);
        bartek = colleague("202", kBartekTone);
        unawaited(phone()->call(QStringLiteral("102")), ignoreTaskError);
        ASSERT_TRUE(waitUntil([&] { return ola->hears("call:CONFIRMED"); }, kWait));
        ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::inCall; }, kWait));
    }
    void TearDown() override
    {
        bartek.reset();
        ola.reset();
        CallScreensEndToEndTest::TearDown();
    }

    DesktopCallDock *dock() const { return named<DesktopCallDock>("desktop-call-dock"); }
    // Clicks the dock control once it works and waits for the panel it opens.
    template<typename Panel>
    Panel *openPanel(const char *control, const char *panel)
    {
        if (!waitUntil([&] {
                QAbstractButton *button =
                    dock() ? dock()->control(QString::fromLatin1(control)) : nullptr;
                return button && button->isEnabled();
            }))
            return nullptr;
        dock()->control(QString::fromLatin1(control))->click();
        Panel *opened = nullptr;
        waitUntil([&] { return (opened = named<Panel>(QString::fromLatin1(panel))) != nullptr; });
        return opened;
    }
    // Chooses Bartek from the team list of an open transfer panel.
    static bool chooseBartek(DesktopTransferPanel *panel)
    {
        panel->setQuery(QStringLiteral("bartek"));
        return waitUntil([&] {
            const auto rows = panel->list()->findChildren<TransferTargetRow *>();
            if (rows.size() != 1)
                return false;
            rows.first()->click();
            return panel->selectedNumber() == QStringLiteral("202");
        });
    }
    static bool carriesReplaces(const FacadePhone &peer)
    {
        return peer.call->session()->incomingRequest()->replaces.has_value();
    }
};

TEST_F(DesktopDockEndToEndTest, KeypadDigitsReachThePeerThenTheConsultedParty)
{
    auto *keypad = openPanel<DesktopKeypadPanel>("keypad", "desktop-keypad-panel");
    ASSERT_NE(keypad, nullptr);
    for (const QString &key : {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("#")})
        keypad->keypad()->key(key)->click();
    EXPECT_EQ(keypad->display(), QStringLiteral("15#"));
    ASSERT_TRUE(waitUntil([&] { return telephoneEvents(*ola).size() >= 3; }, kWait));
    EXPECT_EQ(telephoneEvents(*ola), (QList<int>{1, 5, 11}));

    // A consultation begun meanwhile (as Talk first does) takes the keys of the open panel.
    phone()->beginConsultation(QStringLiteral("202"), QStringLiteral("Bartek Nowak"));
    ASSERT_TRUE(waitUntil(
        [&] { return phone()->state().transferStatus == TransferStatus::consulting; }, kWait));
    ASSERT_TRUE(waitUntil([&] { return bartek->hears("call:CONFIRMED"); }, kWait));
    keypad->keypad()->key(QStringLiteral("7"))->click();
    ASSERT_TRUE(waitUntil([&] { return !telephoneEvents(*bartek).isEmpty(); }, kWait));
    EXPECT_EQ(telephoneEvents(*bartek), (QList<int>{7}));
    EXPECT_EQ(telephoneEvents(*ola), (QList<int>{1, 5, 11}));
}

TEST_F(DesktopDockEndToEndTest, TalkFirstThenConnectToTheClientLeavesTheTwoPeersTalking)
{
    auto *panel = openPanel<DesktopTransferPanel>("transfer", "desktop-transfer-panel");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(chooseBartek(panel));
    panel->firstButton()->click();
    ASSERT_TRUE(waitUntil([&] { return ola->hears("call:HOLD"); }, kWait));
    ASSERT_TRUE(waitUntil([&] { return bartek->hears("call:CONFIRMED"); }, kWait));
    ASSERT_TRUE(waitUntil([&] { return named("dock-connect-client") != nullptr; }, kWait))
        << texts().join(u'|').toStdString();
    EXPECT_EQ(dock()->body(), DesktopCallDock::Body::consultation);
    EXPECT_TRUE(hearsOver(*bartek, kAppTone, kOlaTone));

    // Ola calls Bartek in place of this side's consultation, which Bartek then hangs up.
    qobject_cast<QAbstractButton *>(named("dock-connect-client"))->click();
    ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::ready; }, kWait));
    EXPECT_EQ(phone()->state().transferError, std::nullopt);
    ASSERT_TRUE(waitUntil(
        [&] { return carriesReplaces(*bartek) && bartek->call->session()->isEstablished(); },
        kWait));
    EXPECT_EQ(bartek->call->remote_identity(), "102");
    ASSERT_TRUE(waitUntil([&] { return dock() == nullptr; }, kWait));
    EXPECT_TRUE(hearsOver(*ola, kBartekTone, kAppTone));
    EXPECT_TRUE(hearsOver(*bartek, kOlaTone, kAppTone));
}

TEST_F(DesktopDockEndToEndTest, TransferNowSendsABlindRefer)
{
    auto *panel = openPanel<DesktopTransferPanel>("transfer", "desktop-transfer-panel");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(chooseBartek(panel));
    panel->transferNowButton()->click();
    ASSERT_TRUE(waitUntil([&] { return bartek->hears("call:CONFIRMED"); }, kWait));
    ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::ready; }, kWait));
    EXPECT_EQ(phone()->state().transferError, std::nullopt);
    EXPECT_EQ(bartek->call->remote_identity(), "102");
    EXPECT_FALSE(carriesReplaces(*bartek));
    EXPECT_FALSE(ola->hears("call:HOLD")) << "a blind transfer consults nobody";
}

TEST_F(DesktopDockEndToEndTest, CallAndAddSendsTheMergeRequest)
{
    auto *panel = openPanel<DesktopTransferPanel>("add", "desktop-transfer-panel");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(chooseBartek(panel));
    panel->firstButton()->click();
    const QString merge = QStringLiteral("/api/v1/mobile/calls/merge");
    ASSERT_TRUE(waitUntil([&] { return !app->pbx.server().requestsTo(merge).isEmpty(); }, kWait));
    const QJsonObject body =
        QJsonDocument::fromJson(app->pbx.server().requestsTo(merge).first().body).object();
    EXPECT_EQ(body.value("heldCallId").toString().toStdString(),
              ola->call->session()->incomingRequest()->call_id.value());
    EXPECT_EQ(body.value("addedCallId").toString().toStdString(),
              bartek->call->session()->incomingRequest()->call_id.value());
    ASSERT_TRUE(
        waitUntil([&] { return phone()->state().transferStatus == TransferStatus::idle; }, kWait));
    EXPECT_EQ(status(), PhoneStatus::inCall);
    EXPECT_EQ(phone()->state().remoteName, QStringLiteral("Conference"));
}

// Ola, talking to Bartek, consults this side and then connects Bartek to it: the dock goes on
// with Bartek, and the end of Ola's call here shows no call end.
TEST_F(CallScreensEndToEndTest, TheConsultedSidesDockGoesOnWithTheTransferredParty)
{
    auto ola = colleague("102", kOlaTone);
    auto bartek = colleague("202", kBartekTone);
    ASSERT_TRUE(runSync(ola->helper->call("202", true)));
    ASSERT_TRUE(waitUntil([&] { return bartek->hears("call:CONFIRMED"); }, kWait));
    const std::shared_ptr<talvenet::Call> olaToBartek = ola->call;

    ASSERT_TRUE(runSync(ola->helper->call("101", true)));
    ASSERT_TRUE(waitUntil([&] { return named("dock-answer") != nullptr; }, kWait));
    qobject_cast<QAbstractButton *>(named("dock-answer"))->click();
    ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::inCall; }, kWait));
    const std::shared_ptr<talvenet::Call> olaToApp = ola->call;
    ASSERT_TRUE(waitUntil([&] { return olaToApp->session()->isEstablished(); }, kWait));
    const QPointer<DesktopCallDock> dock = named<DesktopCallDock>("desktop-call-dock");
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dockTitleBecomes(QStringLiteral("102"))) << texts().join(u'|').toStdString();
    QList<PhoneStatus> seen;
    QObject::connect(phone(), &ControllerBase::stateChanged, phone(),
                     [&] { seen.append(status()); });

    AttendedRefer refer;
    ASSERT_TRUE(referReplacing(refer, *olaToBartek, *olaToApp, "101"));
    ASSERT_TRUE(dockTitleBecomes(QStringLiteral("202"))) << texts().join(u'|').toStdString();
    ASSERT_TRUE(waitUntil([&] { return olaToApp->session()->isEnded(); }, kWait));
    olaToBartek->hangup();

    EXPECT_EQ(named<DesktopCallDock>("desktop-call-dock"), dock) << "the dock stayed up";
    EXPECT_EQ(dock->body(), DesktopCallDock::Body::call);
    EXPECT_EQ(named<LiveCallStatusText>("dock-status")->text(), QStringLiteral("Connected"));
    EXPECT_FALSE(seen.contains(PhoneStatus::ready));
    EXPECT_TRUE(hearsOver(*bartek, kAppTone, kOlaTone));

    qobject_cast<QAbstractButton *>(named("dock-end-call"))->click();
    ASSERT_TRUE(waitUntil([&] { return bartek->call->session()->isEnded(); }, kWait));
    ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::ready; }, kWait));
}
