#pragma once

#include "app/screens/contacts/contacts_screen.h"
#include "design/pbx_button.h"
#include "design/pbx_search_field.h"
#include "design/pbx_text_style.h"
#include "design/pbx_theme.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_status.h"
#include "l10n/app_localizations.h"
#include "runtime/platform_capabilities.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_directory.h"
#include "support/wait_until.h"

#include "support/phone/phone_state_stand_in.h"
#include "support/screens/recorded_calls.h"
#include "support/screens/screen_finders.h"
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// The contacts screen in a window of its own, over the real providers signed in to the fake PBX.
class ContactsScreenTest : public ::testing::Test, public ScreenFinders
{
protected:
    QWidget *screenWindow() const override { return window.get(); }
    std::shared_ptr<RecordedCalls> calls = std::make_shared<RecordedCalls>();
    halvestra::AppOs os = halvestra::AppOs::macos;
    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<FakePbxDirectory> directory;
    std::unique_ptr<QWidget> window;
    // Owned by window through the Qt parent link, so it is valid only until the window is reset or
    // open() replaces it.
    halvestra::ContactsScreen *screen = nullptr;

    void SetUp() override
    {
        halvestra::loadPbxFonts();
        makeApp({});
    }
    void TearDown() override
    {
        // The screen holds on to the app's container, so the window goes first, and the events it
        // leaves queued run while the container still exists.
        window.reset();
        QCoreApplication::processEvents();
        app.reset();
    }

    void makeApp(std::vector<halvestra::ProviderOverride> extra)
    {
        using namespace halvestra;
        window.reset();
        directory.reset();
        std::vector<ProviderOverride> overrides{
            platformCapabilitiesProvider.overrideWith(
                [this](Ref &) { return PlatformCapabilities{os}; }),
            phoneCallsProvider.overrideWithValue(calls),
            PhoneStateStandIn::provider(),
        };
        // Appended after the defaults, so a test's own overrides come last in the list.
        overrides.insert(overrides.end(), extra.begin(), extra.end());
        app = std::make_unique<SignedInApp>(std::move(overrides));
        PhoneState ready;
        ready.status = PhoneStatus::ready;
        // The cast holds because PhoneStateStandIn::provider() is among the overrides above. The
        // phone starts as ready, which leaves call buttons enabled unless a test changes its
        // status.
        static_cast<PhoneStateStandIn *>(app->container->read(phoneControllerProvider))->set(ready);
        directory = std::make_unique<FakePbxDirectory>(app->pbx);
    }

    // Theme and language are set on the window before the screen is created inside it, so the
    // screen is built with both in place.
    halvestra::ContactsScreen *open(const char *language = "en")
    {
        using namespace halvestra;
        window = std::make_unique<QWidget>();
        window->resize(420, 760);
        setPbxTheme(window.get(), PbxTheme::light());
        setLocalizationScope(window.get(), lookupAppLocalizations(QString::fromLatin1(language)));
        screen = new ContactsScreen(*app->container, window.get());
        screen->setGeometry(0, 0, 420, 760);
        window->show();
        return screen;
    }

    // Replaces the search text as a user would, key by key.
    void type(const QString &text)
    {
        QLineEdit *edit = screen->searchField()->edit();
        // Clearing first means the screen passes through an empty query before the new text
        // arrives.
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    void shoot(const QString &name)
    {
        const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/contacts");
        QDir().mkpath(dir);
        // Lets pending layout and updates finish, so the picture shows the state the test has just
        // reached.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().toImage().save(dir + u'/' + name + QStringLiteral(".png")));
    }
};
