/*
 * Runs a signed-in app on test-controlled providers, puts its root view in a window and gives
 * tests short ways to steer and read it. makeApp() comes first, because it creates the container
 * that the other helpers use; open() comes next for whatever looks at widgets. Tests then change
 * state through the router or a provider, and the helpers process events so that the widgets have
 * reacted before a check. The finders see the window through screenWindow().
 */
#pragma once

#include "app/desktop_shell/desktop_shell.h"
#include "app/halvestra_app.h"
#include "app/router/app_router.h"
#include "app/router/router_view.h"
#include "design/pbx_menu.h"
#include "design/pbx_text.h"
#include "design/pbx_text_style.h"
#include "design/pbx_theme.h"
#include "features/chat/collaboration_summary.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_status.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "runtime/platform_capabilities.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/phone/phone_state_stand_in.h"
#include "support/run_sync.h"
#include "support/screens/screen_finders.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The real root view with the real router and providers, signed in to the fake PBX, on the
// desktop; the phone is a stand-in whose state the test sets.
class DesktopShellTest : public ::testing::Test, public ScreenFinders
{
protected:
    // Null until open() has made the window.
    QWidget *screenWindow() const override { return window.get(); }
    // Owns the provider container that the root view is built on, so it has to outlive the window.
    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<QWidget> window;
    // Not owned here: the window is its Qt parent and deletes it, so the pointer must not be used
    // after the window is reset.
    halvestra::HalvestraApp *root = nullptr;

    void SetUp() override { halvestra::loadPbxFonts(); }
    void TearDown() override
    {
        // The widgets go first, while the providers they use still exist. Events left in the queue
        // then run before the app is destroyed too.
        window.reset();
        QCoreApplication::processEvents();
        app.reset();
    }

    // Must run before any helper that reads the container. The operating system decides the
    // platform capabilities, and extra overrides are placed after the fixed ones in the list.
    void makeApp(halvestra::AppOs os = halvestra::AppOs::macos,
                 std::vector<halvestra::ProviderOverride> extra = {})
    {
        using namespace halvestra;
        std::vector<ProviderOverride> overrides{
            platformCapabilitiesProvider.overrideWith(
                [os](Ref &) { return PlatformCapabilities{os}; }),
            PhoneStateStandIn::provider(),
            // The chat and files switches are the test's: nothing overwrites them.
            collaborationSummaryProvider.overrideWith(
                [](Ref &) { return std::make_unique<CollaborationSummaryController>(); }),
        };
        overrides.insert(overrides.end(), extra.begin(), extra.end());
        app = std::make_unique<SignedInApp>(std::move(overrides));
        app->signIn();
        // Starts each test from a ready phone without a call.
        setPhone(PhoneState::withoutCall(PhoneStatus::ready));
    }

    // The root view in a window of the given size, in the language, on the given location.
    void open(QSize size, const char *language = "en",
              const QString &at = QStringLiteral("/history"))
    {
        using namespace halvestra;
        // Waits until the language is chosen before the root view is built, so its first layout
        // already uses it.
        runSync(container().read(localeControllerProvider)->select(QString::fromLatin1(language)));
        window = std::make_unique<QWidget>();
        window->resize(size);
        root = new HalvestraApp(container(), window.get());
        // No layout manages the root view, so it must be sized by hand here, and again in resize()
        // whenever the window changes.
        root->setGeometry(QRect(QPoint(), size));
        window->show();
        go(at);
    }
    void resize(int width, int height = 800)
    {
        window->resize(width, height);
        root->setGeometry(QRect(0, 0, width, height));
        settle();
    }

    halvestra::ProviderContainer &container() { return *app->container; }
    halvestra::Router *router() { return container().read(halvestra::appRouterProvider)->router(); }
    void go(const QString &location)
    {
        router()->go(location);
        settle();
    }
    void setPhone(halvestra::PhoneState state)
    {
        static_cast<PhoneStateStandIn *>(container().read(halvestra::phoneControllerProvider))
            ->set(std::move(state));
        QCoreApplication::processEvents();
    }
    // Marks the status as known and the actor as the user's own each time, so the two switches are
    // the only thing that varies between calls.
    void setCollaboration(bool chat, bool files)
    {
        halvestra::CollaborationSummary summary;
        summary.statusKnown = true;
        summary.chatEnabled = chat;
        summary.filesEnabled = files;
        summary.ownActor = true;
        container().read(halvestra::collaborationSummaryProvider)->set(summary);
        settle();
    }
    // Three rounds give events posted by earlier handlers a chance to run as well. It does not
    // wait for time to pass, so anything that depends on an answer from the fake PBX needs
    // waitUntil().
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // The shell the user sees now.
    halvestra::DesktopShell *shell() const
    {
        // Null when no shell is visible or when the visible one is not the desktop shell.
        return qobject_cast<halvestra::DesktopShell *>(root->routerView()->visibleShell());
    }

    template<typename W = QWidget>
    W *named(const QString &name) const
    {
        for (W *w : visible<W>()) {
            if (w->objectName() == name)
                return w;
        }
        return nullptr;
    }
    template<typename W>
    W *shown() const
    {
        const QList<W *> all = visible<W>();
        return all.isEmpty() ? nullptr : all.first();
    }
    QStringList texts() const
    {
        QStringList out;
        for (auto *t : visible<halvestra::PbxText>()) {
            if (!t->text().isEmpty())
                out.append(t->text());
        }
        return out;
    }

    // The desktop menu shown now, or null.
    halvestra::PbxMenu *openMenu() const
    {
        // Searches the window's whole object tree and skips hidden menus, so a menu that was
        // closed but not yet deleted does not count as open.
        for (auto *menu : window->findChildren<halvestra::PbxMenu *>()) {
            if (menu->isVisible())
                return menu;
        }
        return nullptr;
    }
    // Picks the option at index in the open desktop menu.
    void choose(int index)
    {
        halvestra::PbxMenu *menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = openMenu()) != nullptr; }));
        // Home sets a known start, wherever the menu put its mark on opening. For index 2 the keys
        // are Home, Down, Down, Return, which picks the third option.
        QTest::keyClick(menu, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        // Waits for the menu to close, so a following choose() cannot pick up the old one. A
        // failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(waitUntil([&] { return openMenu() == nullptr; }));
    }

    // Keeps the window's picture under build/test-artifacts/<folder>/.
    void shoot(const QString &name, QStringView folder = u"desktop_shell")
    {
        const QString dir =
            QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/") + folder.toString();
        QDir().mkpath(dir);
        // Lets pending changes reach the widgets before the picture is taken.
        settle();
        EXPECT_TRUE(window->grab().toImage().save(dir + u'/' + name + QStringLiteral(".png")));
    }
};
