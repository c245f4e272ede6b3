/*
 * Drives the desktop settings screen through its visible rows and buttons, and checks what reaches
 * the preferences, the key-value storage and a scripted login item. The clock and the system are
 * replaced by values the tests hold, so end times and refused changes can be stated exactly. A tap
 * changes a controller's state first; the stored value and the rebuilt row follow on later turns
 * of the event loop, which is why each is waited for separately. Rows and buttons are looked up
 * again after a change, because a rebuild may have replaced them.
 */
#include "desktop_people_fixture.h"

#include "app/desktop_shell/desktop_settings_rows.h"
#include "app/desktop_shell/desktop_settings_screen.h"
#include "app/desktop_shell/desktop_settings_sections.h"
#include "app/screens/account/account_screen.h"
#include "design/pbx_button.h"
#include "design/pbx_segmented.h"
#include "design/pbx_select.h"
#include "design/pbx_switch.h"
#include "features/auth/account_models.h"
#include "features/auth/auth_controller.h"
#include "features/desktop/desktop_preferences_controller.h"
#include "features/desktop/desktop_system.h"
#include "l10n/host_system.h"
#include "l10n/locale_controller.h"
#include "runtime/async/unawaited.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// The login item of a system the test controls: what it reports and what it was asked.
class LoginItemSystem : public DesktopSystem
{
public:
    // Empty means that the system cannot tell; the settings row is then expected to be disabled
    // and off.
    std::optional<bool> state;
    // A refused change answers false and leaves state as it was, so the next read reports the old
    // value.
    bool refuse = false;
    // Counts the questions about the login item. Tests wait on it to know that the screen has
    // asked, and that it asked again after a change.
    int reads = 0;
    QList<bool> sets;

    // The notice, attention and file calls finish at once with an empty or negative answer; these
    // tests look only at the login item.
    QCoro::Task<bool> prepareNotices() override { co_return false; }
    QCoro::Task<void> showNotice(DesktopNotice) override { co_return; }
    QCoro::Task<void> closeNotice(QString) override { co_return; }
    QCoro::Task<void> requestAttention(bool) override { co_return; }
    QCoro::Task<bool> openFile(QString) override { co_return false; }
    QCoro::Task<std::optional<bool>> launchAtLogin() override
    {
        ++reads;
        co_return state;
    }
    QCoro::Task<bool> setLaunchAtLogin(bool enabled) override
    {
        // Noted before the refusal is decided, so a change that the system turns down still shows
        // up as requested.
        sets << enabled;
        if (refuse)
            co_return false;
        state = enabled;
        co_return true;
    }
};

// Without a time zone argument QDateTime takes local time, so the hours in these tests are
// wall-clock hours wherever they run.
QDateTime local(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

} // namespace

class DesktopSettingsTest : public DesktopPeopleTest
{
protected:
    // The provider override reads this member when the provider is built. A test that puts another
    // object here must call SetUp again for the app to use it.
    std::shared_ptr<LoginItemSystem> system = std::make_shared<LoginItemSystem>();
    // The clock handed to the app returns the current value of this member at each call, so
    // assigning to it moves time for the running app too. SetUp does not put it back.
    QDateTime now = local(2026, 3, 10, 14, 0);
    // Owned by the window; the next openAt deletes it and stores the new one.
    DesktopSettingsScreen *screen = nullptr;

    // Does not call the base SetUp, which would first build an app without these two overrides.
    // Signing in is left to the tests, because one of them needs the signed-out wording.
    void SetUp() override
    {
        loadPbxFonts();
        makeApp({desktopSystemProvider.overrideWith(
                     [this](Ref &) -> std::shared_ptr<DesktopSystem> { return system; }),
                 desktopClockProvider.overrideWith(
                     [this](Ref &) -> DesktopClock { return [this] { return now; }; })});
    }
    DesktopSettingsScreen *openAt(int width, const char *language = "en")
    {
        screen = open<DesktopSettingsScreen>(QSize(width, 800), language, [this](QWidget *p) {
            return new DesktopSettingsScreen(*app->container, p);
        });
        QCoreApplication::processEvents();
        return screen;
    }
    void openSection(DesktopSettingsSection section)
    {
        screen->selectSection(section);
        QCoreApplication::processEvents();
        // A second turn lets work that was queued during the first one, such as a rebuild, take
        // place.
        QCoreApplication::processEvents();
    }
    // Finds a row by the accessible name of its switch, among visible rows only. Null means that
    // no such row shows at the moment, so callers inside a wait test for it before using the row.
    SettingsSwitchRow *switchRow(const QString &title) const
    {
        for (auto *row : visible<SettingsSwitchRow>()) {
            if (row->control()->accessibleName() == title)
                return row;
        }
        return nullptr;
    }
    // Null is a useful answer here: the tests use it to show that a button is absent, as with the
    // one that ends quiet hours.
    PbxButton *button(const QString &label) const
    {
        for (auto *b : visible<PbxButton>()) {
            if (b->text() == label)
                return b;
        }
        return nullptr;
    }
    DesktopPreferences preferences() const
    {
        return app->container->read(desktopPreferencesProvider)->state();
    }
};

// The date always moves on by one, even when eight o'clock of the same day is still ahead: 00:10
// on 10 March gives 08:00 on the 11th, just as 09:00 does. The other rows cross the end of a year
// and of February, where 28 February leads to 1 March in 2026 but to the 29th in 2028.
TEST_F(DesktopSettingsTest, TheNextMorningIsTheFollowingCalendarDayAtEight)
{
    const struct
    {
        QDateTime now;
        QDateTime end;
    } cases[] = {
        {local(2026, 12, 31, 23, 30), local(2027, 1, 1, 8, 0)},
        {local(2026, 3, 10, 0, 10), local(2026, 3, 11, 8, 0)},
        {local(2026, 3, 10, 9, 0), local(2026, 3, 11, 8, 0)},
        {local(2026, 2, 28, 12, 0), local(2026, 3, 1, 8, 0)},
        {local(2028, 2, 28, 12, 0), local(2028, 2, 29, 8, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nextMorning(c.now), c.end) << c.now.toString(Qt::ISODate).toStdString();
}

// Checks both sides of the limit: 720 px has the column and 719 px has the single list.
TEST_F(DesktopSettingsTest, From720ASectionColumnBelowItOneListWithThePhoneAccountScreen)
{
    app->signIn();
    openAt(720);
    EXPECT_TRUE(screen->isWide());
    EXPECT_EQ(screen->sectionItems().size(), 5);
    // The 232 px column less 20 and 1 leaves 211 px for an item.
    EXPECT_EQ(screen->sectionItems().at(0)->width(), 232 - 20 - 1);
    EXPECT_TRUE(visible<AccountScreen>().isEmpty());
    // Beside the column the open section fills what is left, up to 720 px.
    const auto openWidth = [&] {
        // Looked up by object name at every call, so a rebuilt section is measured and not an old
        // one. It may be called only while the screen is wide, as the result is used without a
        // null check.
        return screen->findChild<QWidget *>(QStringLiteral("settings-open-section"))->width();
    };
    // 720 - 232 leaves 488 px, less than the limit of 720, so the section takes all of it.
    EXPECT_TRUE(waitUntil([&] { return openWidth() == 720 - 232; })) << openWidth();
    // At 1280 px there would be 1048 px beside the column, and the limit holds the section at 720.
    resizeTo(screen, QSize(1280, 800));
    EXPECT_TRUE(waitUntil([&] { return openWidth() == 720; })) << openWidth();
    resizeTo(screen, QSize(719, 800));
    ASSERT_TRUE(waitUntil([&] { return !screen->isWide(); }));
    EXPECT_TRUE(screen->sectionItems().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return visible<AccountScreen>().size() == 1; }));
    EXPECT_EQ(visible<AccountScreen>().first()->parentWidget()->height(), 640);
    // In the single list all five titles show at once, one for each item that the column had.
    for (const char *label :
         {"Account", "Sound and devices", "Notifications", "Keyboard shortcuts", "General"})
        EXPECT_TRUE(texts().contains(label)) << label;
    shoot("settings_719_en");
}

// Separates the clock of the card's build from the clock at the moment of the tap. The card is
// first built at 14:00, and the change made by the first tap rebuilds it when the clock already
// says 00:10.
TEST_F(DesktopSettingsTest, QuietHoursFromTheCardOfTheLastBuild)
{
    app->signIn();
    openAt(1100);
    openSection(DesktopSettingsSection::notifications);
    EXPECT_TRUE(texts().contains("Do not disturb is off"));
    EXPECT_FALSE(button("Turn off now"));

    // Until tomorrow from just after midnight: the next day, not this one.
    now = local(2026, 3, 10, 0, 10);
    tap(button("Until tomorrow, 8:00"));
    // The card counts from the clock of its build (14:00 above), which was today.
    ASSERT_TRUE(waitUntil([&] { return preferences().doNotDisturbUntil.has_value(); }));
    // Both 14:00 and 00:10 fall on 10 March, so the end is 08:00 on the 11th by either clock.
    EXPECT_EQ(*preferences().doNotDisturbUntil, local(2026, 3, 11, 8, 0));
    // The new button shows that the card has been rebuilt, which the one-hour step below depends
    // on.
    ASSERT_TRUE(waitUntil([&] { return button("Turn off now") != nullptr; }));
    EXPECT_TRUE(texts().contains("Do not disturb until 08:00"));
    const QString number = app->auth()->state().identity->primaryNumber;
    EXPECT_TRUE(texts().contains("Chat is quiet. Calls to number " + number + " still ring."));
    shoot("settings_quiet_en");

    // For one hour while quiet moves the end to an hour after this build's clock.
    tap(button("For 1 hour"));
    // An hour after 00:10, the clock of the rebuilt card. Counting from the first build at 14:00
    // would have given 15:00.
    ASSERT_TRUE(
        waitUntil([&] { return preferences().doNotDisturbUntil == local(2026, 3, 10, 1, 10); }));
    tap(button("Turn off now"));
    ASSERT_TRUE(waitUntil([&] { return !preferences().doNotDisturbUntil.has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return texts().contains("Do not disturb is off"); }));
    EXPECT_FALSE(button("Turn off now"));
}

TEST_F(DesktopSettingsTest, SignedOutQuietHoursSpeakOfYourNumber)
{
    // Lets the app come to rest without signing in, so there is no identity to take a number from
    // and the text has to speak of your number.
    app->settle();
    now = local(2026, 3, 10, 14, 0);
    // The end is set through the controller before the screen opens, so the card shows it from the
    // stored preferences and not after a tap. The task is not awaited; the wait for the text below
    // covers it.
    unawaited(app->container->read(desktopPreferencesProvider)->update([](DesktopPreferences p) {
        p.doNotDisturbUntil = local(2026, 3, 10, 15, 0);
        return p;
    }),
              ignoreTaskError);
    openAt(1100);
    openSection(DesktopSettingsSection::notifications);
    ASSERT_TRUE(waitUntil([&] { return texts().contains("Do not disturb until 15:00"); }));
    EXPECT_TRUE(
        texts().contains("Silences chat on this computer. Calls to your number keep ringing."));
}

TEST_F(DesktopSettingsTest, SwitchesAndThemeAreStoredAsOneJsonValue)
{
    app->signIn();
    openAt(1100);
    openSection(DesktopSettingsSection::notifications);
    SettingsSwitchRow *chat = switchRow("Sound for new messages");
    ASSERT_TRUE(chat);
    EXPECT_TRUE(chat->value());
    // The click lands in the middle of the row, not on the switch itself, so the whole row has to
    // react.
    tap(chat);
    ASSERT_TRUE(waitUntil([&] { return !preferences().chatSound; }));
    // Reads the storage afresh at each call. While the key is absent the object is empty and its
    // values are undefined, which equals neither false nor a text, so the waits simply go on.
    const auto stored = [&] {
        return QJsonDocument::fromJson(
                   app->storage->values.value(QString::fromLatin1(desktopPreferencesKey)).toUtf8())
            .object();
    };
    ASSERT_TRUE(waitUntil([&] { return stored().value("chatSound") == false; }));
    ASSERT_TRUE(waitUntil([&] {
        return switchRow("Sound for new messages") && !switchRow("Sound for new messages")->value();
    }));
    EXPECT_FALSE(switchRow("Sound for new messages")->control()->isChecked());

    openSection(DesktopSettingsSection::general);
    ASSERT_TRUE(waitUntil([&] { return visible<PbxSegmented>().size() == 1; }));
    PbxSegmented *theme = visible<PbxSegmented>().first();
    // Segments count from zero; the second one is the dark theme, as the stored value confirms.
    QTest::mouseClick(theme, Qt::LeftButton, {}, theme->segmentSlots().at(1).center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return stored().value("themeMode") == "dark"; }));
    // Saving the theme must write the whole set again with the earlier change in it, or the chat
    // sound would fall back to on.
    EXPECT_EQ(stored().value("chatSound"), false);
}

TEST_F(DesktopSettingsTest, StartAtLoginFollowsWhatTheSystemReports)
{
    const struct
    {
        const char *what;
        std::optional<bool> state;
        bool refuse;
        bool enabled;
        bool after; // the switch after a tap (when enabled)
    } cases[] = {
        {"the system cannot tell", std::nullopt, false, false, false},
        {"off, turned on", false, false, true, true},
        {"on, turned off", true, false, true, false},
        {"a refused change is read again", false, true, true, false},
    };
    // In this build hostSystemFor turns macos into linuxDesktop, as the wording test below
    // asserts, so the title looked for is "Open at login".
    const QString title =
        lookupAppLocalizations(u"en").settingsOpenAtLogin(hostSystemFor(AppOs::macos));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own system, so reads and sets start from nothing. It is replaced
        // before SetUp so that the new app is built around it.
        system = std::make_shared<LoginItemSystem>();
        system->state = c.state;
        system->refuse = c.refuse;
        SetUp();
        app->signIn();
        openAt(1100);
        openSection(DesktopSettingsSection::general);
        ASSERT_TRUE(waitUntil([&] { return system->reads == 1 && switchRow(title); }));
        ASSERT_TRUE(waitUntil([&] { return switchRow(title)->isEnabled() == c.enabled; }));
        EXPECT_EQ(switchRow(title)->value(), c.state.value_or(false));
        // A disabled row has nothing to tap, and the steps below need a known state to negate.
        if (!c.enabled)
            continue;
        tap(switchRow(title));
        // The screen asks the system again after the change, whether it was accepted or not. In
        // the refused case the request was for true, but the second read still says false and the
        // switch goes back to off.
        ASSERT_TRUE(waitUntil([&] { return system->reads == 2; }));
        EXPECT_EQ(system->sets, QList<bool>{!*c.state});
        ASSERT_TRUE(
            waitUntil([&] { return switchRow(title) && switchRow(title)->value() == c.after; }));
    }
}

TEST_F(DesktopSettingsTest, SystemDefaultForgetsTheChosenLanguage)
{
    app->signIn();
    unawaited(app->container->read(localeControllerProvider)->select(QStringLiteral("pl")),
              ignoreTaskError);
    // Waits until the choice is stored, so that its later removal can be told from a value that
    // was never written.
    ASSERT_TRUE(
        waitUntil([&] { return app->storage->values.contains(localeStorageKey.toString()); }));
    openAt(1100);
    openSection(DesktopSettingsSection::general);
    // value(0) gives null for an empty list, which the assertion can report; first() would not
    // allow that.
    PbxSelect *language = visible<PbxSelect>().value(0);
    ASSERT_TRUE(language);
    // The window itself is in English; the box names the chosen language in that language.
    EXPECT_EQ(language->shownText(), "Polski");
    unawaited(app->container->read(localeControllerProvider)->select(std::nullopt),
              ignoreTaskError);
    // Choosing nothing must remove the key, not store an empty or default value under it.
    ASSERT_TRUE(
        waitUntil([&] { return !app->storage->values.contains(localeStorageKey.toString()); }));
    ASSERT_TRUE(waitUntil([&] {
        PbxSelect *select = visible<PbxSelect>().value(0);
        return select && select->shownText() == "System default";
    }));
}

// The texts that name the computer's own places, for each system in both languages.
TEST_F(DesktopSettingsTest, SystemTextsAreWordedForTheHost)
{
    const struct
    {
        HostSystem system;
        const char *language;
        const char *login;
        const char *background;
        const char *where;
    } cases[] = {
        {HostSystem::macos, "en", "Open at login to macOS",
         "Keep Halvestra in the menu bar when the window closes",
         "in the menu bar or the notification area"},
        {HostSystem::windows, "en", "Open at sign-in to Windows",
         "Keep Halvestra in the notification area when the window closes",
         "in the menu bar or the notification area"},
        {HostSystem::linuxDesktop, "en", "Open at login",
         "Keep Halvestra in the notification area when the window closes",
         "Also in the background, in the notification area."},
        {HostSystem::macos, "pl", "Uruchamiaj po zalogowaniu do macOS",
         "Po zamknięciu okna zostaw Halvestra na pasku menu", "na pasku menu lub w zasobniku"},
        {HostSystem::windows, "pl", "Uruchamiaj po zalogowaniu do Windows",
         "Po zamknięciu okna zostaw Halvestra w zasobniku", "na pasku menu lub w zasobniku"},
        {HostSystem::linuxDesktop, "pl", "Uruchamiaj po zalogowaniu",
         "Po zamknięciu okna zostaw Halvestra w zasobniku", "Także w tle, w zasobniku."},
    };
    for (const auto &c : cases) {
        const AppLocalizations &l10n = lookupAppLocalizations(QString::fromLatin1(c.language));
        EXPECT_EQ(l10n.settingsOpenAtLogin(c.system), c.login);
        EXPECT_EQ(l10n.settingsKeepInBackground(c.system), c.background);
        EXPECT_TRUE(l10n.settingsRingsBody(c.system, std::nullopt).contains(c.where))
            << l10n.settingsRingsBody(c.system, std::nullopt).toStdString();
        EXPECT_TRUE(l10n.settingsRingsBody(c.system, QStringLiteral("101")).contains("101"));
    }
    // Windows keeps its own wording, while the macOS value is given the wording of the Linux
    // desktop in this build.
    EXPECT_EQ(hostSystemFor(AppOs::windows), HostSystem::windows);
    EXPECT_EQ(hostSystemFor(AppOs::macos), HostSystem::linuxDesktop);

    // This build's general section names neither macOS nor the menu bar.
    for (const char *language : {"en", "pl"}) {
        SetUp();
        app->signIn();
        openAt(1100, language);
        openSection(DesktopSettingsSection::general);
        // The system object is kept for both languages and its count goes on rising, so this asks
        // for at least one read where the login test asks for exactly one.
        ASSERT_TRUE(waitUntil([&] { return system->reads >= 1; }));
        QCoreApplication::processEvents();
        shoot(QStringLiteral("settings_general_%1").arg(QLatin1String(language)));
        for (const QString &text : texts()) {
            EXPECT_FALSE(text.contains("macOS")) << text.toStdString();
            // Both spellings are checked in both languages, so a text left in the other language
            // is caught as well.
            EXPECT_FALSE(text.contains("menu bar") || text.contains("pasku menu"))
                << text.toStdString();
        }
    }
}
