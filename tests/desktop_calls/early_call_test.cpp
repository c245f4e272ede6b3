// A call that arrives before the stored desktop preferences have been read from the keychain
// is decided on what the user stored, never on the defaults that stand until then.
#include "desktop_calls_fixture.h"

#include "features/desktop/sound_selection.h"
#include "features/phone/sound_devices.h"
#include "platform/keychain/platform_secure_key_value_storage.h"
#include "runtime/storage/pending_writes.h"

#include "support/desktop_session/desktop_session_environment.h"

#include <QUuid>

using namespace halvestra;

namespace {

// Records the devices the choices are routed to, in order.
class RecordingSoundDevices final : public SoundDevices
{
public:
    QStringList routed;
    QCoro::Task<QList<AudioDevice>> list() override { co_return QList<AudioDevice>(); }
    void selectInput(const QString &id) override { routed.append(QStringLiteral("in ") + id); }
    void selectOutput(const QString &id) override { routed.append(QStringLiteral("out ") + id); }
};

// Every warning logged while it lives.
class WarningLog
{
public:
    WarningLog()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &text) {
                if (type == QtWarningMsg)
                    lines().append(text);
            });
    }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }

private:
    QtMessageHandler m_previous;
};

} // namespace

class EarlyCallTest : public DesktopCallsTest
{
protected:
    std::shared_ptr<PlatformSecureKeyValueStorage> keychain =
        std::make_shared<PlatformSecureKeyValueStorage>(QStringLiteral("io.tamor.halvestra.test-") +
                                                        QUuid::createUuid().toString(QUuid::Id128));
    std::shared_ptr<RecordingSoundDevices> devices = std::make_shared<RecordingSoundDevices>();

    void TearDown() override
    {
        if (DesktopSessionEnvironment::session())
            runSync(keychain->remove(QString::fromLatin1(desktopPreferencesKey)));
        DesktopCallsTest::TearDown();
    }

    // The app's preferences read from the keychain, with the phone over the scripted engine.
    void makeOverTheKeychain()
    {
        makeDesktop(
            true, {desktopPreferencesProvider.overrideWith([keychain = keychain](Ref &ref) {
                       return std::make_unique<DesktopPreferencesController>(
                           keychain, ref.read(pendingWritesProvider));
                   }),
                   soundDevicesProvider.overrideWithValue(std::shared_ptr<SoundDevices>(devices))});
        goOnline();
        // The presenter reads the preferences at every change of the phone: made only now, it
        // leaves them unread until the call comes.
        presenter();
    }
    void store(const DesktopPreferences &preferences)
    {
        runSync(keychain->write(QString::fromLatin1(desktopPreferencesKey),
                                QString::fromUtf8(preferences.toJson().toJson())));
    }
    // Rings c-1 while the stored value is still unread.
    void ringBeforeTheRead()
    {
        DesktopPreferencesController *preferences = container().read(desktopPreferencesProvider);
        ASSERT_FALSE(preferences->isRestored());
        ringFromEngine(QStringLiteral("c-1"), QStringLiteral("Ola"), QStringLiteral("102"));
        ASSERT_FALSE(preferences->isRestored());
    }
};

TEST_F(EarlyCallTest, QuietHoursStoredDeclineTheCallThatCameFirst)
{
    REQUIRE_DESKTOP_SESSION();
    DesktopPreferences quiet;
    quiet.declineCallsWhenQuiet = true;
    quiet.doNotDisturbUntil = QDateTime::currentDateTime().addSecs(3600);
    store(quiet);
    makeOverTheKeychain();
    bool sawIncoming = false;
    QObject::connect(phone(), &PhoneController::stateChanged, phone(), [&] {
        sawIncoming = sawIncoming || phone()->state().status == PhoneStatus::incoming;
    });
    ringBeforeTheRead();
    ASSERT_TRUE(waitUntil([&] { return rejected(QStringLiteral("c-1")); }));
    settle();
    EXPECT_FALSE(sawIncoming);
    EXPECT_EQ(ring->starts, 0);
    EXPECT_TRUE(system->notices.isEmpty());
    EXPECT_EQ(desktopWindow->calls, QStringList());
    EXPECT_EQ(phone()->state().status, PhoneStatus::ready);
}

// The card, the speaker and the mini window follow the stored choices: the call rings in a
// hidden window without the card, on the stored speaker; answered, no mini window.
TEST_F(EarlyCallTest, TheCallThatCameFirstRingsAsTheStoredChoicesSay)
{
    REQUIRE_DESKTOP_SESSION();
    DesktopPreferences stored;
    stored.incomingOverOtherWindows = false;
    stored.miniWindowDuringCall = false;
    stored.speakerId = QStringLiteral("sink-7");
    store(stored);
    makeOverTheKeychain();
    auto selection = container().read(soundSelectionProvider);
    desktopWindow->visible = false;
    desktopWindow->focused = false;
    QStringList routedWhenRinging;
    QObject::connect(phone(), &PhoneController::stateChanged, phone(), [&] {
        if (phone()->state().status == PhoneStatus::incoming && routedWhenRinging.isEmpty())
            routedWhenRinging = devices->routed + QStringList{QStringLiteral("ringing")};
    });
    ringBeforeTheRead();
    ASSERT_TRUE(waitUntil([&] { return system->notices.size() == 1; }));
    settle();
    EXPECT_EQ(ring->starts, 1);
    EXPECT_EQ(routedWhenRinging,
              (QStringList{QStringLiteral("out sink-7"), QStringLiteral("ringing")}));
    EXPECT_EQ(mode(), DesktopWindowMode::normal);
    EXPECT_EQ(desktopWindow->calls, QStringList());

    engine->sendCallConfirmed(QStringLiteral("c-1"));
    settle();
    desktopWindow->focused = false;
    Q_EMIT desktopWindow->windowEvent(DesktopWindowEvent::blurred);
    settle();
    EXPECT_EQ(mode(), DesktopWindowMode::normal);
}

// A stored text that cannot be read as preferences leaves the defaults, says so in the log, and
// the call that waited for it rings.
TEST_F(EarlyCallTest, AnUnusableStoredValueRingsTheCallOnTheDefaultsAndIsLogged)
{
    REQUIRE_DESKTOP_SESSION();
    runSync(keychain->write(QString::fromLatin1(desktopPreferencesKey), QStringLiteral("{not")));
    WarningLog log;
    makeOverTheKeychain();
    ringBeforeTheRead();
    ASSERT_TRUE(waitUntil([&] { return system->notices.size() == 1; }));
    EXPECT_EQ(phone()->state().status, PhoneStatus::incoming);
    EXPECT_EQ(ring->starts, 1);
    EXPECT_TRUE(WarningLog::lines().contains(
        QStringLiteral("the stored preferences are not a JSON object; the defaults stay")))
        << WarningLog::lines().join(u'\n').toStdString();
}
