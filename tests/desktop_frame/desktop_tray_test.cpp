// The tray as the app runs it: refreshes on sign-in, phone and language changes, the chosen
// entries (window, dialer, settings, quit, availability against the fake PBX), and the menu of
// the Qt tray icon it drives.
#include "desktop_frame_fixture.h"

#include "app/desktop/desktop_tray.h"
#include "app/desktop/desktop_window.h"
#include "app/desktop/native_tray_icon.h"
#include "app/router/app_router.h"
#include "features/desktop/desktop_tray_icon.h"

#include <QAction>
#include <QJsonDocument>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>

using namespace halvestra;

namespace {

// Replaces the tray icon and the main window with recorders, so the tray logic runs in the real
// app without a desktop. The recording icon holds the latest tooltip and entries, the counting
// window tallies requests to come forward or quit, and both reach the app as provider overrides.
// makeTray() fixes language and phone before it reads the tray provider, so a test begins from a
// known menu. Tests then change app state or emit a chosen key, let pending work run and compare
// the recorders. The last test needs no app: it feeds entries straight to a NativeTrayIcon and
// inspects the resulting QMenu.
class RecordingTrayIcon final : public DesktopTrayIcon
{
public:
    QCoro::Task<void> show(bool) override
    {
        ++shows;
        co_return;
    }
    // Each update replaces the recorded list as a whole, so a pointer obtained from entry() must
    // not be kept across a refresh.
    QCoro::Task<void> update(QString tooltip, QList<DesktopTrayEntry> entries) override
    {
        ++updates;
        this->tooltip = tooltip;
        this->entries = entries;
        co_return;
    }
    // Emits the signal without looking the key up in the recorded entries, so a test can also send
    // a key that must have no effect.
    void choose(const QString &key) { Q_EMIT selected(key); }

    // Null when no entry has the key. Callers that dereference the result at once rely on the
    // entry being in the current menu.
    const DesktopTrayEntry *entry(const QString &key) const
    {
        for (const DesktopTrayEntry &e : entries) {
            if (e.key == key)
                return &e;
        }
        return nullptr;
    }
    // Separators carry no wording and are left out, so a test of the labels doesn't depend on how
    // the menu is grouped.
    QStringList labels() const
    {
        QStringList out;
        for (const DesktopTrayEntry &e : entries) {
            if (!e.separator)
                out << e.label;
        }
        return out;
    }

    int shows = 0;
    int updates = 0;
    QString tooltip;
    QList<DesktopTrayEntry> entries;
};

class CountingWindow final : public DesktopWindow
{
public:
    QCoro::Task<void> bringToFront() override
    {
        ++fronts;
        co_return;
    }
    QCoro::Task<void> hide() override { co_return; }
    QCoro::Task<void> minimize() override { co_return; }
    QCoro::Task<void> toggleMaximize() override { co_return; }
    QCoro::Task<void> requestClose() override { co_return; }
    // Only counts, so a test can choose Quit and go on to check the result in the same process.
    QCoro::Task<void> quit() override
    {
        ++quits;
        co_return;
    }
    QCoro::Task<bool> isFocused() override { co_return false; }
    QCoro::Task<bool> isVisible() override { co_return false; }
    QCoro::Task<void> enterCompact(QSize, Qt::Alignment) override { co_return; }
    QCoro::Task<void> leaveCompact() override { co_return; }

    int fronts = 0;
    int quits = 0;
};

} // namespace

class DesktopTrayTest : public DesktopFrameTest
{
protected:
    // The fixture shares these objects with the app's container, which lets a test read what the
    // tray has done. GoogleTest builds a new fixture for each test, so the counters start at zero.
    std::shared_ptr<RecordingTrayIcon> icon = std::make_shared<RecordingTrayIcon>();
    std::shared_ptr<CountingWindow> desktopWindow = std::make_shared<CountingWindow>();

    void makeTray(bool signIn)
    {
        makeApp(signIn,
                {desktopTrayIconProvider.overrideWithValue(std::shared_ptr<DesktopTrayIcon>(icon)),
                 desktopWindowProvider.overrideWithValue(
                     std::shared_ptr<DesktopWindow>(desktopWindow))});
        // Language and phone are set before the tray is read, so its first entries are already in
        // English and show a ready phone.
        runSync(container().read(localeControllerProvider)->select(QStringLiteral("en")));
        setPhone(PhoneState::withoutCall(PhoneStatus::ready));
        container().read(desktopTrayProvider);
        settle();
    }
    // Counts requests by path, whatever their method. Tests compare it with an earlier value or
    // with zero.
    int patches() const
    {
        return int(
            app->pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/availability")).size());
    }
    QString location() { return container().read(appRouterProvider)->router()->location(); }
};

TEST_F(DesktopTrayTest, ShowsOnceAndFollowsSignInPhoneAndLanguage)
{
    makeTray(false);
    EXPECT_EQ(icon->shows, 1);
    EXPECT_EQ(icon->labels(), (QStringList{"Open Halvestra", "Quit Halvestra"}));
    EXPECT_EQ(icon->tooltip, QStringLiteral("Halvestra, Ready for calls"));

    app->signIn();
    settle();
    // Fatal on purpose: the next line dereferences the same entry.
    ASSERT_NE(icon->entry("availability:available"), nullptr);
    EXPECT_EQ(icon->entry("availability:available")->checked, true);
    EXPECT_EQ(icon->entry("dial")->enabled, true);

    PhoneState call = PhoneState::withoutCall(PhoneStatus::inCall);
    setPhone(call);
    EXPECT_EQ(icon->tooltip, QStringLiteral("Halvestra, Call in progress"));
    EXPECT_EQ(icon->entry("status")->label, QStringLiteral("Call in progress"));
    // Being signed in is not enough for Dial: a running call turns it off.
    EXPECT_EQ(icon->entry("dial")->enabled, false);
    // Muting changes nothing the tray shows: no refresh.
    const int before = icon->updates;
    call.isMuted = true;
    setPhone(call);
    EXPECT_EQ(icon->updates, before);

    // Neither the phone nor the sign-in changes here, so new wording can only come from a refresh
    // caused by the language.
    runSync(container().read(localeControllerProvider)->select(QStringLiteral("pl")));
    settle();
    EXPECT_EQ(icon->tooltip, QStringLiteral("Halvestra, Rozmowa w toku"));
    EXPECT_EQ(icon->entry("quit")->label, QStringLiteral("Zakończ Halvestra"));
}

TEST_F(DesktopTrayTest, WindowDialerSettingsAndQuit)
{
    makeTray(true);
    // Starts on a route that no entry leads to, so it shows that "open" brings the window forward
    // and leaves the route alone, while "dial" and "settings" also navigate.
    container().read(appRouterProvider)->router()->go(QStringLiteral("/history"));
    icon->choose(QStringLiteral("open"));
    settle();
    EXPECT_EQ(desktopWindow->fronts, 1);
    EXPECT_EQ(location(), QStringLiteral("/history"));
    icon->choose(QStringLiteral("dial"));
    settle();
    EXPECT_EQ(desktopWindow->fronts, 2);
    EXPECT_EQ(location(), QStringLiteral("/dialer"));
    icon->choose(QStringLiteral("settings"));
    settle();
    EXPECT_EQ(desktopWindow->fronts, 3);
    EXPECT_EQ(location(), QStringLiteral("/account"));
    // Neither key may do anything. The tray's own key ends in "onBreak"; "break" is the word sent
    // to the PBX, so it matches no entry. The front count stays at 3 and no request goes out.
    icon->choose(QStringLiteral("who"));
    icon->choose(QStringLiteral("availability:break"));
    settle();
    EXPECT_EQ(desktopWindow->fronts, 3);
    EXPECT_EQ(patches(), 0);
    EXPECT_EQ(desktopWindow->quits, 0);
    icon->choose(QStringLiteral("quit"));
    settle();
    EXPECT_EQ(desktopWindow->quits, 1);
}

TEST_F(DesktopTrayTest, AvailabilityMovesTheCheckOnlyWhenThePbxAgrees)
{
    makeTray(true);
    icon->choose(QStringLiteral("availability:onBreak"));
    // The check moves after the PBX has answered, so the test has to wait for it.
    ASSERT_TRUE(waitUntil([&] { return icon->entry("availability:onBreak")->checked == true; }));
    const auto sent =
        app->pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/availability")).last();
    EXPECT_EQ(sent.method, "PATCH");
    // The key's "onBreak" is translated to "break" in the request body.
    EXPECT_EQ(sent.json().toObject(), (QJsonObject{{"availability", "break"}}));
    EXPECT_EQ(icon->entry("availability:available")->checked, false);

    // The first change has been accepted by now; from here on the same request is refused.
    app->pbx.server().route("PATCH", "/api/v1/mobile/availability", [](const HttpRequest &) {
        return HttpResponse::error(500, QStringLiteral("INTERNAL"), QStringLiteral("Down."));
    });
    const int before = patches();
    icon->choose(QStringLiteral("availability:offline"));
    // Waits for the request to arrive and then settles, so the checks below look at the tray after
    // the refusal and not before it.
    ASSERT_TRUE(waitUntil([&] { return patches() == before + 1; }));
    settle();
    EXPECT_EQ(icon->entry("availability:onBreak")->checked, true);
    EXPECT_EQ(icon->entry("availability:offline")->checked, false);
    // A server error on this request must not cost the user the session.
    EXPECT_EQ(container().read(authControllerProvider)->state().kind, AuthKind::signedIn);
}

TEST(NativeTrayIconMenu, EntriesBecomeTheContextMenu)
{
    NativeTrayIcon icon;
    QSignalSpy chosen(&icon, &DesktopTrayIcon::selected);
    // The values of an entry are separator, key, label, enabled and checked. An empty checked
    // value makes a plain item, while false makes a check item that is off.
    runSync(icon.update(QStringLiteral("Halvestra, Ready for calls"),
                        {{false, "who", "Tom & Jerry", false, std::nullopt},
                         DesktopTrayEntry::separatorEntry(),
                         {false, "availability:onBreak", "Break", true, false},
                         {false, "quit", "Quit Halvestra", true, std::nullopt}}));
    EXPECT_EQ(icon.systemTrayIcon()->toolTip(), QStringLiteral("Halvestra, Ready for calls"));
    // These pointers are kept to compare with the menu after the next update.
    const QList<QAction *> actions = icon.menu()->actions();
    ASSERT_EQ(actions.size(), 4);
    // In Qt menu text a single & marks a shortcut letter, so it has to be doubled to appear as
    // itself.
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Tom && Jerry"));
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_TRUE(actions[2]->isCheckable());
    EXPECT_FALSE(actions[3]->isCheckable());

    // A chosen check item reports its key and keeps its check until the state moves it.
    actions[2]->trigger();
    // Triggering a checkable QAction toggles it, so an unchecked item here means the icon has put
    // the old state back.
    EXPECT_FALSE(actions[2]->isChecked());
    actions[3]->trigger();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0][0].toString(), QStringLiteral("availability:onBreak"));
    EXPECT_EQ(chosen[1][0].toString(), QStringLiteral("quit"));

    // The same keys in the same order: the items change in place, checks and labels included.
    runSync(icon.update(QStringLiteral("Halvestra, Call in progress"),
                        {{false, "who", "Tom", false, std::nullopt},
                         DesktopTrayEntry::separatorEntry(),
                         {false, "availability:onBreak", "Przerwa", true, true},
                         {false, "quit", "Quit Halvestra", false, std::nullopt}}));
    // Compares QAction pointers, not texts: equal lists mean that the same objects are still in
    // the menu.
    EXPECT_EQ(icon.menu()->actions(), actions);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Tom"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Przerwa"));
    EXPECT_TRUE(actions[2]->isChecked());
    EXPECT_FALSE(actions[3]->isEnabled());
    // The opposite case: triggering would clear a check that is on, and it has to stay.
    actions[2]->trigger();
    EXPECT_TRUE(actions[2]->isChecked());

    // Any other menu replaces the whole menu.
    runSync(icon.update(QString(), {{false, "open", "Open Halvestra", true, std::nullopt}}));
    // Reads the actions anew, because the pointers kept above belong to the menu that was
    // replaced.
    ASSERT_EQ(icon.menu()->actions().size(), 1);
    EXPECT_EQ(icon.menu()->actions()[0]->text(), QStringLiteral("Open Halvestra"));
}
