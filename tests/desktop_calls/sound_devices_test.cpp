/*
 * Follows the sound devices from the engine's list through the options offered to the user to the
 * choice that is stored and routed. The plain tests check the two conversions on fixed lists. The
 * fixture tests run the app over a scripted device service: they change the preferences directly
 * or through the picker, then look at the recorded routing, the stored value or the texts on
 * screen. The script has to be set before the picker opens, since that is when the list is read.
 */
#include "desktop_calls_fixture.h"

#include "app/desktop/sound_device_choice.h"
#include "app/desktop/sound_device_picker.h"
#include "design/pbx_select.h"
#include "features/desktop/sound_selection.h"
#include "features/phone/sound_devices.h"
#include "platform/webrtc/webrtc_engine.h"

using namespace halvestra;

namespace {

// Devices the test lists; the choices it is given are recorded.
class ScriptedSoundDevices final : public SoundDevices
{
public:
    QList<AudioDevice> devices;
    bool fails = false;
    QStringList routed;

    // This is a coroutine, so the exception does not leave the call itself: the task keeps it and
    // throws it where the result is awaited.
    QCoro::Task<QList<AudioDevice>> list() override
    {
        if (fails)
            throw std::runtime_error("no devices");
        co_return devices;
    }
    void selectInput(const QString &id) override { routed.append(QStringLiteral("in ") + id); }
    void selectOutput(const QString &id) override { routed.append(QStringLiteral("out ") + id); }
};

// One entry for each case of the options: an input without a name, an input without an id, a
// complete input and an output.
const QList<AudioDevice> someDevices{
    {QStringLiteral("mic-1"), QString(), AudioDeviceKind::input},
    {QString(), QStringLiteral("Ghost"), AudioDeviceKind::input},
    {QStringLiteral("mic-2"), QStringLiteral("Desk microphone"), AudioDeviceKind::input},
    {QStringLiteral("sink-1"), QStringLiteral("Headset"), AudioDeviceKind::output},
};

} // namespace

TEST(SoundDevices, OnlyAudioDevicesInTheEnginesOrder)
{
    const QList<webrtc::MediaDevice> engine{
        {QStringLiteral("cam"), QStringLiteral("Camera"), QStringLiteral("videoinput")},
        {QStringLiteral("sink"), QStringLiteral("Speaker"), QStringLiteral("audiooutput")},
        {QStringLiteral("mic"), QString(), QStringLiteral("audioinput")},
    };
    // The camera is dropped and the speaker stays ahead of the microphone, so the list is not
    // regrouped by kind. The missing name passes through empty; a text for it is chosen only when
    // the options are made.
    EXPECT_EQ(audioDevicesOf(engine),
              (QList<AudioDevice>{
                  {QStringLiteral("sink"), QStringLiteral("Speaker"), AudioDeviceKind::output},
                  {QStringLiteral("mic"), QString(), AudioDeviceKind::input}}));
}

TEST(SoundDevices, OptionsNameUnnamedDevicesAndSkipEmptyIds)
{
    const SoundDeviceOptions inputs =
        soundDeviceOptions(lookupAppLocalizations(u"en"), someDevices, AudioDeviceKind::input);
    // Values and labels run in step, with the system default at index 0 under an empty id. "Ghost"
    // is left out because its empty id could not be told from that default, which puts mic-2 at
    // index 2.
    EXPECT_EQ(inputs.values,
              (QList<QString>{QString(), QStringLiteral("mic-1"), QStringLiteral("mic-2")}));
    EXPECT_EQ(inputs.labels,
              (QList<QString>{QStringLiteral("System default"), QStringLiteral("Unnamed device"),
                              QStringLiteral("Desk microphone")}));
    EXPECT_EQ(inputs.indexOf(QStringLiteral("mic-2")), 2);
    // A device that is gone shows as the system default.
    EXPECT_EQ(inputs.indexOf(QStringLiteral("unplugged")), 0);
    // No stored choice gives the same index as the default.
    EXPECT_EQ(inputs.indexOf(std::nullopt), 0);
    const SoundDeviceOptions outputs =
        soundDeviceOptions(lookupAppLocalizations(u"pl"), someDevices, AudioDeviceKind::output);
    EXPECT_EQ(outputs.labels,
              (QList<QString>{QStringLiteral("Jak w systemie"), QStringLiteral("Headset")}));
}

class SoundChoiceTest : public DesktopCallsTest
{
protected:
    std::shared_ptr<ScriptedSoundDevices> devices = std::make_shared<ScriptedSoundDevices>();
    void makeWithDevices()
    {
        // The app gets the same object the fixture holds, so a test can script it and read its
        // record while the app runs.
        makeApp(false, defaultTeam(),
                {soundDevicesProvider.overrideWithValue(std::shared_ptr<SoundDevices>(devices))});
    }
};

TEST_F(SoundChoiceTest, StoredChoicesAreAppliedAtStartAndChangesWhenMade)
{
    devices->devices = someDevices;
    makeWithDevices();
    // Stored before the selection is first read, so that this choice goes the way of one found at
    // start and not of a change.
    preferences([](DesktopPreferences &p) { p.microphoneId = QStringLiteral("unplugged"); });
    // The stored choice is applied even though the device is gone.
    auto selection = container().read(soundSelectionProvider);
    settle();
    EXPECT_EQ(devices->routed, QStringList{QStringLiteral("in unplugged")});
    // Changing the speaker routes the output alone; the microphone is not routed a second time.
    preferences([](DesktopPreferences &p) { p.speakerId = QStringLiteral("sink-1"); });
    EXPECT_EQ(devices->routed,
              (QStringList{QStringLiteral("in unplugged"), QStringLiteral("out sink-1")}));
    // Back to the system default routes nothing.
    preferences([](DesktopPreferences &p) { p.microphoneId.reset(); });
    // Still the two earlier entries: a reset choice has no id that could be routed.
    EXPECT_EQ(devices->routed.size(), 2);
    preferences([](DesktopPreferences &p) { p.microphoneId = QStringLiteral("mic-2"); });
    EXPECT_EQ(devices->routed.last(), QStringLiteral("in mic-2"));
}

TEST_F(SoundChoiceTest, TheDialogShowsTheSelectsAndStoresEveryChoice)
{
    devices->devices = someDevices;
    makeWithDevices();
    preferences([](DesktopPreferences &p) { p.microphoneId = QStringLiteral("unplugged"); });
    auto *host = open<QWidget>([](QWidget *w) { return new QWidget(w); }, "en", QSize(900, 700));
    // The returned task stays open as long as the dialog does, so it is kept here and waited for
    // only after the close button has been pressed.
    auto dialog = showSoundDevicePicker(container(), host);
    // The select is not there at once, as the list of devices is read asynchronously.
    ASSERT_TRUE(waitUntil([&] { return named<PbxSelect>("sound-microphone") != nullptr; }));
    auto *microphone = named<PbxSelect>("sound-microphone");
    // The stored "unplugged" is not among the options, so the select falls back to index 0.
    EXPECT_EQ(microphone->shownText(), QStringLiteral("System default"));
    EXPECT_TRUE(texts().contains(QStringLiteral("Sound and devices")));
    shootCalls(QStringLiteral("sound-dialog-en"));

    // Works the select by keyboard as a user would: open, move by steps, confirm. The focused
    // widget is asked for again before each key, since opening the list can move the focus. False
    // means that the list did not close in time.
    const auto choose = [&](Qt::Key direction, int steps) {
        microphone->open();
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(QApplication::focusWidget(), direction);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return waitUntil([&] { return !microphone->isOpen(); });
    };
    // From index 0 two steps down reach index 2, mic-2.
    ASSERT_TRUE(choose(Qt::Key_Down, 2));
    // The preference is waited for separately, because a closed list does not yet prove that the
    // choice was stored.
    ASSERT_TRUE(waitUntil([&] {
        return container().read(desktopPreferencesProvider)->state().microphoneId ==
               std::optional<QString>(QStringLiteral("mic-2"));
    }));
    // "System default" stores none.
    microphone->setSelectedIndex(2);
    // Two steps up from index 2 reach the system default. Its empty id must be stored as no value
    // at all, not as an empty string.
    ASSERT_TRUE(choose(Qt::Key_Up, 2));
    ASSERT_TRUE(waitUntil([&] {
        return !container().read(desktopPreferencesProvider)->state().microphoneId.has_value();
    }));
    qobject_cast<QAbstractButton *>(named("sound-devices-close"))->click();
    ASSERT_TRUE(waitUntil([&] { return named("sound-devices") == nullptr; }));
    runSync(std::move(dialog));
}

TEST_F(SoundChoiceTest, TheDialogSpeaksPolish)
{
    devices->devices = someDevices;
    makeWithDevices();
    auto *host = open<QWidget>([](QWidget *w) { return new QWidget(w); }, "pl", QSize(900, 700));
    auto dialog = showSoundDevicePicker(container(), host);
    ASSERT_TRUE(waitUntil([&] { return named<PbxSelect>("sound-microphone") != nullptr; }));
    // Nothing was stored in this test, so the default is shown, in the language of the host
    // window.
    EXPECT_EQ(named<PbxSelect>("sound-microphone")->shownText(), QStringLiteral("Jak w systemie"));
    for (const char *shown : {"Dźwięk i urządzenia", "Mikrofon", "Głośnik rozmowy"})
        EXPECT_TRUE(texts().contains(QString::fromUtf8(shown))) << shown;
    shootCalls(QStringLiteral("sound-dialog-pl"));
    qobject_cast<QAbstractButton *>(named("sound-devices-close"))->click();
    ASSERT_TRUE(waitUntil([&] { return named("sound-devices") == nullptr; }));
    runSync(std::move(dialog));
}

TEST_F(SoundChoiceTest, AFailedListSaysSoInPolish)
{
    devices->fails = true;
    makeWithDevices();
    auto *host = open<QWidget>([](QWidget *w) { return new QWidget(w); }, "pl", QSize(900, 700));
    // The choice is placed straight into the host, without the dialog around it, and the host
    // deletes it as its parent.
    auto *choice = new SoundDeviceChoice(container(), lookupAppLocalizations(u"pl"), host);
    choice->show();
    ASSERT_TRUE(waitUntil([&] {
        return texts().contains(
            QStringLiteral("Nie udało się odczytać urządzeń dźwięku. Rozmowy używają "
                           "ustawień systemu."));
    }));
    // After a failed list there is no select at all, so microphone() is null and must be checked
    // before use.
    EXPECT_EQ(choice->microphone(), nullptr);
}
