// The desktop frame keeps the tray for the run: the icon shows once the first frame is up, and
// the main window is photographed at 1280 x 800 in both languages.
#include "desktop_frame_fixture.h"

#include "app/desktop/desktop_frame.h"
#include "app/desktop/desktop_tray.h"
#include "app/desktop/native_tray_icon.h"
#include "app/halvestra_app.h"
#include "app/router/app_router.h"
#include "features/desktop/desktop_tray_icon.h"
#include "runtime/platform_capabilities.h"

using namespace halvestra;

namespace {

class CountingTrayIcon final : public DesktopTrayIcon
{
public:
    QCoro::Task<void> show(bool) override
    {
        ++shows;
        co_return;
    }
    QCoro::Task<void> update(QString tooltip, QList<DesktopTrayEntry>) override
    {
        this->tooltip = tooltip;
        co_return;
    }
    int shows = 0;
    QString tooltip;
};

} // namespace

TEST_F(DesktopFrameTest, TheFrameKeepsTheTrayAndTheMainWindowPictures)
{
    auto icon = std::make_shared<CountingTrayIcon>();
    for (const char *language : {"en", "pl"}) {
        makeApp(true, {platformCapabilitiesProvider.overrideWith(
                           [](Ref &) { return PlatformCapabilities{AppOs::macos}; }),
                       desktopTrayIconProvider.overrideWithValue(
                           std::shared_ptr<DesktopTrayIcon>(icon))});
        setPhone(PhoneState::withoutCall(PhoneStatus::ready));
        QWidget *w = host(language, QSize(1280, 800));
        auto *root = new HalvestraApp(container(), w);
        ASSERT_NE(qobject_cast<DesktopFrame *>(root->frame()), nullptr);
        place(root);
        container().read(appRouterProvider)->router()->go(QStringLiteral("/history"));
        ASSERT_TRUE(waitUntil([&] { return container().exists(desktopTrayProvider); }));
        settle();
        EXPECT_EQ(icon->tooltip, QByteArray(language) == "en"
                                     ? QStringLiteral("Halvestra, Ready for calls")
                                     : QStringLiteral("Halvestra, Gotowy do rozmów"));
        shoot(QStringLiteral("main-1280x800-") + language);
        TearDown();
    }
    // Shown once per run, and each run had its own.
    EXPECT_EQ(icon->shows, 2);
}
