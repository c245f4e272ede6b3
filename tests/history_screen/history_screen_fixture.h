#pragma once

#include "design/pbx_button.h"
#include "design/pbx_theme.h"
#include "features/phone/call_conference.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_status.h"
#include "l10n/app_localizations.h"
#include "runtime/platform_capabilities.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_directory.h"
#include "support/fake_pbx/fake_pbx_history.h"
#include "support/phone/phone_state_stand_in.h"
#include "support/screens/recorded_calls.h"
#include "support/screens/screen_finders.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// A screen of the calls area in a window of its own, over the real providers signed in to the
// fake PBX (history, rooms and directory routes), with the phone's state set by hand.
class CallsScreenTest : public ::testing::Test, public ScreenFinders
{
protected:
    QWidget *screenWindow() const override { return window.get(); }
    std::shared_ptr<RecordedCalls> calls = std::make_shared<RecordedCalls>();
    // The override reads this through the captured fixture when the provider runs, so a change
    // counts only if made before that.
    halvestra::AppOs os = halvestra::AppOs::macos;
    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<FakePbxHistory> history;
    std::unique_ptr<FakePbxDirectory> directory;
    std::unique_ptr<QWidget> window;

    void SetUp() override
    {
        using namespace halvestra;
        loadPbxFonts();
        app = std::make_unique<SignedInApp>(std::vector<ProviderOverride>{
            platformCapabilitiesProvider.overrideWith(
                [this](Ref &) { return PlatformCapabilities{os}; }),
            phoneCallsProvider.overrideWithValue(calls),
            PhoneStateStandIn::provider(),
        });
        // Needs the container made just above. The fakes are also in place before signIn, so
        // requests made from then on meet their routes.
        setPhone(PhoneStatus::ready);
        history = std::make_unique<FakePbxHistory>(app->pbx);
        directory = std::make_unique<FakePbxDirectory>(app->pbx);
        app->signIn();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the screen uses the container and the fakes use app->pbx, so the
        // window goes first and the app last.
        window.reset();
        QCoreApplication::processEvents();
        history.reset();
        directory.reset();
        app.reset();
    }

    void setPhone(halvestra::PhoneStatus status)
    {
        using namespace halvestra;
        PhoneState state;
        state.status = status;
        static_cast<PhoneStateStandIn *>(app->container->read(phoneControllerProvider))->set(state);
    }

    // A window in the language with the screen made by make inside it.
    template<typename Make>
    auto open(Make make, const char *language = "en")
    {
        using namespace halvestra;
        // Opening again destroys the window before it and the screen inside, so pointers kept from
        // an earlier open() end here.
        window = std::make_unique<QWidget>();
        window->resize(420, 760);
        // Theme and language are set before make runs, so the screen can already find both in its
        // constructor.
        setPbxTheme(window.get(), PbxTheme::light());
        setLocalizationScope(window.get(), lookupAppLocalizations(QString::fromLatin1(language)));
        auto *screen = make(window.get());
        screen->setGeometry(0, 0, 420, 760);
        window->show();
        return screen;
    }

    // The texts of every visible widget that carries one (PbxText, notices, headers).
    QStringList visibleTexts() const;

    int callRequests() const
    {
        return int(app->pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/calls")).size());
    }

    void shoot(const QString &name)
    {
        const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/history");
        QDir().mkpath(dir);
        // Lets pending layout and updates finish before the window is grabbed. A picture of the
        // same name is overwritten.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().toImage().save(dir + u'/' + name + QStringLiteral(".png")));
    }
};
