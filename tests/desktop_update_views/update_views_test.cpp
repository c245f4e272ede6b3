// The update views in the real root view, signed in to the fake PBX on the desktop, driven by a
// scripted updater: what shows in each phase, and photographs of the rail item, the nudge and the
// dialog in the wide and the narrow layout, English and Polish, light and dark, kept under
// build/test-artifacts/desktop-updates/.
#include "app/desktop_shell/desktop_rail.h"
#include "app/desktop_shell/desktop_wide_layout.h"
#include "app/desktop_updates/desktop_update_nudge.h"
#include "app/desktop_updates/desktop_update_panel.h"
#include "app/desktop_updates/desktop_update_rail_item.h"
#include "design/pbx_theme_controller.h"
#include "features/desktop/desktop_app_version.h"
#include "features/desktop/desktop_preferences_controller.h"
#include "features/desktop/desktop_update_controller.h"
#include "runtime/async/unawaited.h"

#include "desktop_shell/desktop_shell_fixture.h"
#include "desktop_updates/scripted_updater.h"

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

constexpr QSize wide(1280, 800);
constexpr QSize narrow(700, 800);

// The size is in bytes and serves as the download total when a progress report brings none. The
// notes mix both bullet marks, "-" and "*".
const DesktopUpdateOffer offer{QStringLiteral("2.4.0"),
                               QStringLiteral("- Calls ring on the right speaker\n"
                                              "- Faster history search\n* Fewer reconnects"),
                               84'200'000};

// Each test must call start() first, since that builds the app. After that the test plays the
// updater through report(), and reads back whichever views are visible.
class UpdateViews : public DesktopShellTest
{
protected:
    // The provider override hands out this same object, so events reported here reach the app's
    // controller and the operations it asks for can be read back here.
    std::shared_ptr<ScriptedUpdater> updater = std::make_shared<ScriptedUpdater>();

    void start(QSize size, const char *language = "en", bool dark = false)
    {
        makeApp(AppOs::macos,
                {desktopUpdaterProvider.overrideWith(
                     [u = updater](Ref &) { return std::shared_ptr<DesktopUpdater>(u); }),
                 desktopAppVersionProvider.overrideWithValue(QStringLiteral("2.3.1"))});
        // The theme preference is written, and runSync waits for the write, before the window
        // opens.
        runSync(container().read(desktopPreferencesProvider)->update([dark](DesktopPreferences p) {
            p.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
            return p;
        }));
        open(size, language);
        // This wait comes first because animating() may still be false before the theme change has
        // begun, so the wait below could pass too early on its own.
        ASSERT_TRUE(waitUntil([&] { return pbxThemeOf(root).isDark() == dark; }));
        // A dialog takes the window's colours as they are when it opens: not half-way through
        // the cross-fade to the chosen theme.
        ASSERT_TRUE(waitUntil([&] { return !root->themeController()->animating(); }));
        settle();
    }
    DesktopUpdateController *controller()
    {
        return container().read(desktopUpdateControllerProvider);
    }
    // Settling after the event lets the views catch up before the test looks at them.
    void report(const DesktopUpdateEvent &event)
    {
        updater->report(event);
        settle();
    }
    // Null means that no rail item is visible, which tests use as the proof that it is hidden. Ask
    // again after each event instead of keeping the pointer, as a view may be hidden or replaced.
    DesktopUpdateRailItem *railItem() const
    {
        const auto shown = visible<DesktopUpdateRailItem>();
        return shown.isEmpty() ? nullptr : shown.first();
    }
    DesktopUpdateNudge *nudge() const
    {
        const auto shown = visible<DesktopUpdateNudge>();
        return shown.isEmpty() ? nullptr : shown.first();
    }
    DesktopUpdatePanel *panel() const
    {
        const auto shown = visible<DesktopUpdatePanel>();
        return shown.isEmpty() ? nullptr : shown.first();
    }
    void openDialog()
    {
        // The dialog's task is started but not awaited, because the test has to act while the
        // dialog is open. Its appearance is what the next line waits for.
        unawaited(showDesktopUpdateDialog(root, container()), ignoreTaskError);
        ASSERT_TRUE(waitUntil([&] { return panel() != nullptr; }));
        settle();
    }
    void photo(const QString &name) { shoot(name, u"desktop-updates"); }
    void click(QAbstractButton *button)
    {
        // A button that was not found stops here as a test failure instead of reaching mouseClick
        // as a null pointer.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
};

TEST_F(UpdateViews, NothingPendingShowsNoRailItemAndNoNudge)
{
    start(wide);
    EXPECT_EQ(railItem(), nullptr);
    EXPECT_EQ(nudge(), nullptr);
    // A check that finds nothing, with no earlier offer, must leave both views hidden, just as
    // before the check.
    report(DesktopUpdateNotFound{});
    EXPECT_EQ(railItem(), nullptr);
    EXPECT_EQ(nudge(), nullptr);
}

TEST_F(UpdateViews, LaterHidesTheNudgeUntilANewerVersion)
{
    start(wide);
    report(DesktopUpdateFound{offer});
    ASSERT_NE(railItem(), nullptr);
    ASSERT_NE(nudge(), nullptr);
    EXPECT_EQ(railItem()->text(), QStringLiteral("Update"));
    EXPECT_EQ(railItem()->accessibleName(), QStringLiteral("Version 2.4.0 is available"));
    // 96 px from the left and the bottom of the window.
    const QRect card = nudge()->geometry() - DesktopUpdateNudge::shadowRoom;
    // The geometry includes room for the shadow, so that is taken off first. QRect::bottom() is
    // the last row inside the rectangle, hence the extra 1: in a window 800 px high a card whose
    // last row is 703 leaves 800 - 703 - 1 = 96.
    EXPECT_EQ(card.left(), 96);
    EXPECT_EQ(window->height() - card.bottom() - 1, 96);
    click(buttonNamed(QStringLiteral("Later")));
    EXPECT_EQ(nudge(), nullptr);
    // Later puts away the nudge alone; the rail item stays as the way back to the offer.
    EXPECT_NE(railItem(), nullptr);
    report(DesktopUpdateFound{offer});
    EXPECT_EQ(nudge(), nullptr) << "the same version does not come back";
    // A different version counts as news, so the nudge returns although the last one was put off.
    report(DesktopUpdateFound{{QStringLiteral("2.5.0"), {}, 10}});
    EXPECT_NE(nudge(), nullptr);
}

TEST_F(UpdateViews, DialogFollowsThePhasesAndCloseClearsAFailure)
{
    start(wide);
    report(DesktopUpdateFound{offer});
    click(buttonNamed(QStringLiteral("What's new and update")));
    ASSERT_TRUE(waitUntil([&] { return panel() != nullptr; }));
    // The nudge gives way to the dialog it opened.
    EXPECT_EQ(nudge(), nullptr);
    click(buttonNamed(QStringLiteral("Update and restart")));
    EXPECT_EQ(updater->operations.last(), QStringLiteral("download"));
    // No total is reported, so the offer's size stands in: 42,100,000 of 84,200,000 bytes is 50%.
    // The megabytes are counted as 1024 * 1024 bytes, which gives 40.15 and 80.30, shown as 40 and
    // 80.
    report(DesktopUpdateProgress{42'100'000, std::nullopt});
    EXPECT_EQ(panel()->content().title, QStringLiteral("Downloading Halvestra 2.4.0"));
    EXPECT_EQ(railItem()->text(), QStringLiteral("50%"));
    EXPECT_EQ(panel()->content().progressLine, QStringLiteral("40 MB of 80 MB"));
    report(DesktopUpdateFailed{DesktopUpdateFailure::signature});
    EXPECT_EQ(panel()->content().title, QStringLiteral("Update rejected"));
    click(buttonNamed(QStringLiteral("Close")));
    EXPECT_EQ(controller()->state().phase, DesktopUpdatePhase::idle);
    // Closing a failure also asks for a fresh background check, so the last operation is no longer
    // the download.
    EXPECT_EQ(updater->operations.last(), QStringLiteral("check background"));
    ASSERT_TRUE(waitUntil([&] { return panel() == nullptr; }));
    EXPECT_EQ(railItem(), nullptr);
}

TEST_F(UpdateViews, CountdownNudgeAfterACall)
{
    start(wide, "pl");
    report(DesktopUpdateFound{offer});
    controller()->update();
    // A call that begins and ends during the download is what makes the ready update count down
    // instead of restarting at once. The controller is told directly; no call is made in the app.
    controller()->callActiveChanged(true);
    controller()->callActiveChanged(false);
    report(DesktopUpdateReady{});
    ASSERT_NE(nudge(), nullptr);
    EXPECT_EQ(nudge()->content()->title, QStringLiteral("Halvestra uruchomi się ponownie za 8 s"));
    // The countdown runs on the test's clock, so three seconds pass without waiting and 8 becomes
    // 5.
    app->clock->advance(3s);
    settle();
    EXPECT_EQ(nudge()->content()->title, QStringLiteral("Halvestra uruchomi się ponownie za 5 s"));
    photo(QStringLiteral("countdown-wide-pl-light"));
    // The card keeps its height through the ticks: it shows, and its own Cancel is pressable.
    EXPECT_GT(nudge()->height(), 100);
    click(buttonNamed(QStringLiteral("Anuluj")));
    // Cancelling keeps the downloaded update: the phase is ready, not idle, and nothing restarts
    // by itself.
    EXPECT_EQ(controller()->state().phase, DesktopUpdatePhase::ready);
    EXPECT_EQ(nudge(), nullptr);
}

struct Look
{
    const char *name;
    QSize size;
    const char *language;
    bool dark;
};

// The parameter comes in through WithParamInterface because UpdateViews already derives from a
// test class; TestWithParam would bring in a second Test base.
class UpdatePhotos : public UpdateViews, public ::testing::WithParamInterface<Look>
{};

TEST_P(UpdatePhotos, OfferDownloadAndRejection)
{
    const Look &look = GetParam();
    start(look.size, look.language, look.dark);
    const QString suffix = QString::fromLatin1(look.name);
    report(DesktopUpdateFound{offer});
    // The rail item and the nudge are required only at the wide size. For the narrow size the
    // photograph alone records what shows.
    if (look.size == wide) {
        ASSERT_NE(railItem(), nullptr);
        ASSERT_NE(nudge(), nullptr);
    }
    photo(QStringLiteral("offer-") + suffix);
    openDialog();
    EXPECT_EQ(pbxThemeOf(panel()).isDark(), look.dark) << "the dialog takes the app's theme";
    photo(QStringLiteral("dialog-available-") + suffix);
    // The controller is called directly because the button's text depends on the language of the
    // look.
    controller()->update();
    report(DesktopUpdateProgress{31'000'000, 84'200'000});
    photo(QStringLiteral("dialog-downloading-") + suffix);
    report(DesktopUpdateFailed{DesktopUpdateFailure::signature});
    photo(QStringLiteral("dialog-rejected-") + suffix);
}

// Two sizes, two languages and two themes, in every combination. The name ends up in both the
// photograph's file name and the test's name.
const Look looks[] = {
    {"wide-en-light", wide, "en", false},     {"wide-en-dark", wide, "en", true},
    {"wide-pl-light", wide, "pl", false},     {"wide-pl-dark", wide, "pl", true},
    {"narrow-en-light", narrow, "en", false}, {"narrow-en-dark", narrow, "en", true},
    {"narrow-pl-light", narrow, "pl", false}, {"narrow-pl-dark", narrow, "pl", true},
};

INSTANTIATE_TEST_SUITE_P(
    UpdateViews, UpdatePhotos, ::testing::ValuesIn(looks), [](const auto &info) {
        // GoogleTest allows only letters, digits and underscores in these names, so
        // "wide-en-light" becomes "wide_en_light".
        return QString::fromLatin1(info.param.name).replace(u'-', u'_').toStdString();
    });

} // namespace
