/*
 * Joins the conferences screen, the phone controller and a scripted engine in one pass, from
 * signing in to a call being placed. The fake PBX supplies the room, and the engine records the
 * number it is told to dial. The steps depend on each other and run in order: engine started,
 * phone registered, room listed, number dialled.
 */
#include "app/screens/conferences/conference_room_row.h"
#include "app/screens/conferences/conferences_screen.h"
#include "design/pbx_theme.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_engine_provider.h"
#include "l10n/app_localizations.h"
#include "runtime/platform_capabilities.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_history.h"
#include "support/fake_pbx/fake_pbx_phone.h"
#include "support/phone/scripted_phone_engine.h"
#include "support/wait_until.h"

#include <QJsonArray>
#include <QWidget>

#include <gtest/gtest.h>

using namespace halvestra;

// A room tapped on the screen reaches the real phone controller, which dials it on the scripted
// engine with the room's facts in its state.
TEST(ConferenceCallTest, ARoomIsDialledThroughThePhoneWithItsFacts)
{
    loadPbxFonts();
    auto engine = std::make_shared<ScriptedPhoneEngine>();
    // The overrides go in with the constructor, before these providers are read, so the scripted
    // engine takes the real one's place from the start.
    SignedInApp app({
        phoneEngineProvider.overrideWithValue(engine),
        platformCapabilitiesProvider.overrideWithValue(PlatformCapabilities{AppOs::macos}),
        phoneRandomProvider.overrideWithValue([] { return quint8(7); }),
    });
    FakePbxPhone phone(app.pbx);
    // The fake phone service takes its time from the app's clock, so the two agree.
    phone.now = [c = app.clock] { return c->now(); };
    FakePbxHistory rooms(app.pbx);
    rooms.rooms = QJsonArray{FakePbxHistory::room("r1", "Board", "800", true, 5)};
    PhoneController *controller = app.container->read(phoneControllerProvider);
    app.signIn();
    // Signing in leads to the engine's start, and the test reports the registration only after
    // that.
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 1; }));
    engine->sendRegistered();
    ASSERT_EQ(controller->state().status, PhoneStatus::ready);

    QWidget window;
    window.resize(420, 760);
    setPbxTheme(&window, PbxTheme::light());
    setLocalizationScope(&window, lookupAppLocalizations(u"en"));
    auto *screen = new ConferencesScreen(*app.container, &window);
    screen->resize(420, 760);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !window.findChildren<ConferenceRoomRow *>().isEmpty(); }));
    window.findChildren<ConferenceRoomRow *>().first()->click();
    ASSERT_TRUE(waitUntil([&] { return engine->dials.size() == 1; }));
    EXPECT_EQ(engine->dials.first().number, "800");
    EXPECT_EQ(controller->state().status, PhoneStatus::calling);
    EXPECT_EQ(controller->state().remoteName, "Board");
    // The room's number and its PIN flag, both taken over from r1.
    EXPECT_EQ(controller->state().conference, (CallConference{"800", true}));
    // A call in progress disables every control of the screen.
    EXPECT_FALSE(window.findChildren<ConferenceRoomRow *>().first()->isEnabled());
}
