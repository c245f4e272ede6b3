#pragma once

#include "app/halvestra_app.h"
#include "app/router/app_router.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_theme.h"
#include "features/chat/collaboration_summary.h"
#include "features/contacts/directory_lists.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_engine_provider.h"
#include "features/phone/phone_status.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "runtime/platform_capabilities.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_directory.h"
#include "support/fake_pbx/fake_pbx_history.h"
#include "support/fake_pbx/fake_pbx_phone.h"
#include "support/phone/phone_state_stand_in.h"
#include "support/phone/scripted_phone_engine.h"
#include "support/run_sync.h"
#include "support/screens/recorded_calls.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// The real root view (frame, router, shell) over the real providers on the fake PBX, on the
// desktop. The collaboration switches are the test's; the phone is the real controller over a
// scripted engine, or a stand-in whose state the test sets.
class DesktopSearchTest : public ::testing::Test
{
protected:
    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<FakePbxHistory> history;
    std::unique_ptr<FakePbxDirectory> directory;
    std::unique_ptr<FakePbxPhone> phoneRoutes;
    std::shared_ptr<ScriptedPhoneEngine> engine = std::make_shared<ScriptedPhoneEngine>();
    std::shared_ptr<RecordedCalls> recorded = std::make_shared<RecordedCalls>();
    std::unique_ptr<QWidget> window;
    halvestra::HalvestraApp *root = nullptr;

    void SetUp() override { halvestra::loadPbxFonts(); }
    void TearDown() override
    {
        // Lists still being fetched finish first: a request cut off by the teardown would leave
        // its waiting coroutines suspended for good.
        if (app)
            waitUntil([&] { return !listsLoading(); });
        window.reset();
        QCoreApplication::processEvents();
        phoneRoutes.reset();
        history.reset();
        directory.reset();
        app.reset();
    }

    // realPhone: the phone controller over the scripted engine; else a stand-in. recordCalls:
    // calls the views place are recorded instead of reaching the phone.
    void makeApp(bool signIn = true, bool realPhone = false, bool recordCalls = true)
    {
        using namespace halvestra;
        std::vector<ProviderOverride> overrides{
            platformCapabilitiesProvider.overrideWith(
                [](Ref &) { return PlatformCapabilities{AppOs::macos}; }),
            collaborationSummaryProvider.overrideWith(
                [](Ref &) { return std::make_unique<CollaborationSummaryController>(); }),
        };
        if (realPhone)
            overrides.push_back(phoneEngineProvider.overrideWithValue(engine));
        else
            overrides.push_back(PhoneStateStandIn::provider());
        if (recordCalls)
            overrides.push_back(phoneCallsProvider.overrideWithValue(recorded));
        app = std::make_unique<SignedInApp>(std::move(overrides));
        history = std::make_unique<FakePbxHistory>(app->pbx);
        directory = std::make_unique<FakePbxDirectory>(app->pbx);
        phoneRoutes = std::make_unique<FakePbxPhone>(app->pbx);
        phoneRoutes->now = [c = app->clock] { return c->now(); };
        // The phone provisions on sign-in, so it exists before.
        if (realPhone)
            phone();
        if (signIn)
            app->signIn();
        else
            app->settle();
    }

    halvestra::ProviderContainer &container() { return *app->container; }
    bool listsLoading()
    {
        using namespace halvestra;
        const bool team = container().exists(teamListProvider) &&
                          container().read(teamListProvider)->state().loading;
        const bool clients = container().exists(clientContactsProvider) &&
                             container().read(clientContactsProvider)->state().loading;
        return team || clients;
    }
    halvestra::Router *router() { return container().read(halvestra::appRouterProvider)->router(); }
    halvestra::PhoneController *phone()
    {
        return container().read(halvestra::phoneControllerProvider);
    }
    void setPhone(halvestra::PhoneStatus status)
    {
        static_cast<PhoneStateStandIn *>(phone())->set(halvestra::PhoneState::withoutCall(status));
        settle();
    }
    void setCollaboration(bool chat, bool files, bool noticePending = false)
    {
        halvestra::CollaborationSummary summary;
        summary.statusKnown = true;
        summary.chatEnabled = chat;
        summary.filesEnabled = files;
        summary.ownActor = true;
        summary.noticePending = noticePending;
        container().read(halvestra::collaborationSummaryProvider)->set(summary);
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // The root view in a window of the size and language, on the location.
    void open(QSize size = QSize(1280, 800), const char *language = "en",
              const QString &at = QStringLiteral("/history"))
    {
        using namespace halvestra;
        runSync(container().read(localeControllerProvider)->select(QString::fromLatin1(language)));
        window = std::make_unique<QWidget>();
        window->resize(size);
        root = new HalvestraApp(container(), window.get());
        root->setGeometry(QRect(QPoint(), size));
        window->show();
        window->activateWindow();
        // The window-wide shortcuts act only in the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        router()->go(at);
        settle();
    }
    QString location() { return router()->visibleLocation(); }

    // The dialogs open over the window now.
    QList<halvestra::PbxOverlayRoute *> routes()
    {
        QList<halvestra::PbxOverlayRoute *> open;
        for (auto *r : window->findChildren<halvestra::PbxOverlayRoute *>()) {
            if (!r->isClosed())
                open.append(r);
        }
        return open;
    }
    template<typename W>
    W *shown() const
    {
        for (W *w : window->findChildren<W *>()) {
            if (w->isVisibleTo(window.get()))
                return w;
        }
        return nullptr;
    }
    void closeDialogs()
    {
        for (auto *r : routes())
            r->dismiss();
        settle();
    }

    static QString artefact(const QString &name)
    {
        const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/desktop-search");
        QDir().mkpath(dir);
        return dir + u'/' + name;
    }
    void shoot(const QString &name)
    {
        settle();
        EXPECT_TRUE(window->grab().toImage().save(artefact(name + QStringLiteral(".png"))));
    }
};
