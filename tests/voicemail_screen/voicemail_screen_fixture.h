/*
 * Provides the shared setup of the voicemail screen tests: a signed-in app over a fake PBX, with a
 * recorder in place of phone calls and a scripted player in place of sound. SetUp fills the PBX
 * but neither signs in nor opens a window, so a test can first change mailboxes, messages or
 * faults. It then signs in and opens the screen, and works on it as a user would, by tapping rows
 * and buttons and reading the visible texts. Most changes arrive through the event loop, which is
 * why the helpers process events or poll.
 */
#pragma once

#include "app/screens/voicemail/voicemail_player_panel.h"
#include "app/screens/voicemail/voicemail_row.h"
#include "app/screens/voicemail/voicemail_screen.h"
#include "design/pbx_button.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_text.h"
#include "design/pbx_text_style.h"
#include "design/pbx_theme.h"
#include "features/phone/phone_calls.h"
#include "features/voicemail/voicemail_controller.h"
#include "features/voicemail/voicemail_playback_controller.h"
#include "l10n/app_localizations.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_voicemail.h"
#include "support/phone/phone_state_stand_in.h"
#include "support/screens/recorded_calls.h"
#include "support/screens/screen_finders.h"
#include "support/voicemail/scripted_voicemail_player.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// The voicemail screen in a window of its own, over the real providers signed in to the fake
// PBX, with a scripted audio output.
class VoicemailScreenTest : public ::testing::Test, public ScreenFinders
{
protected:
    // Tells the inherited finders which window to search. It is null until open() has run.
    QWidget *screenWindow() const override { return window.get(); }
    std::shared_ptr<RecordedCalls> calls = std::make_shared<RecordedCalls>();
    std::shared_ptr<ScriptedVoicemailPlayer> player = std::make_shared<ScriptedVoicemailPlayer>();
    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<FakePbxVoicemail> pbx;
    std::unique_ptr<QWidget> window;
    // Owned by the window as its child. It dangles once the window is reset, so use it only while
    // the window from open() lives.
    halvestra::VoicemailScreen *screen = nullptr;

    void SetUp() override
    {
        using namespace halvestra;
        loadPbxFonts();
        app = std::make_unique<SignedInApp>(std::vector<ProviderOverride>{
            phoneCallsProvider.overrideWithValue(calls),
            PhoneStateStandIn::provider(),
            voicemailPlayerProvider.overrideWith(
                [this](Ref &) -> std::shared_ptr<VoicemailPlayer> { return player; }),
        });
        // Built on the app's PBX, hence after the app here and before it in TearDown.
        pbx = std::make_unique<FakePbxVoicemail>(app->pbx);
        pbx->mailboxes = {FakePbxVoicemail::mailbox("own", "Anna Nowak", "101", true),
                          FakePbxVoicemail::mailbox("sales", "Sales", "200", false, true)};
        // Between them the messages cover a named extension not yet heard, a heard one with a
        // number but no name, and one with a name, no number and no length. That makes two not
        // heard, one in each mailbox.
        pbx->items = {
            FakePbxVoicemail::message("v-1", "own", "Jan Kowalski", "102", "2026-03-02T08:30:00Z",
                                      75, false),
            FakePbxVoicemail::message("v-2", "sales", std::nullopt, "600100200",
                                      "2026-03-01T12:00:00Z", 20, true),
            FakePbxVoicemail::message("v-3", "sales", "Ewa Lis", std::nullopt,
                                      "2026-02-20T12:00:00Z", 0, false),
        };
        // All three share one short recording. The length shown in a row comes from the message,
        // 75 seconds as 1:15, and not from these 600 ms of sound.
        const QByteArray wav = FakePbxVoicemail::toneThenSilence(300, 300, 8000);
        pbx->recordings = {{"v-1", wav}, {"v-2", wav}, {"v-3", wav}};
    }
    void TearDown() override
    {
        // The screen holds a reference to the app's container, so the window goes first, and the
        // events it left behind are handled while the app still exists.
        window.reset();
        QCoreApplication::processEvents();
        pbx.reset();
        app.reset();
    }

    halvestra::VoicemailController *voicemail()
    {
        return app->container->read(halvestra::voicemailProvider);
    }

    halvestra::VoicemailScreen *open(const char *language = "en")
    {
        using namespace halvestra;
        // Opening again destroys the previous window together with its screen, so a test can call
        // this repeatedly.
        window = std::make_unique<QWidget>();
        window->resize(420, 900);
        // Theme and texts are attached to the window before the screen is built inside it, so the
        // screen can find them from the start.
        setPbxTheme(window.get(), PbxTheme::light());
        setLocalizationScope(window.get(), lookupAppLocalizations(QString::fromLatin1(language)));
        screen = new VoicemailScreen(*app->container, window.get());
        screen->setGeometry(0, 0, 420, 900);
        window->show();
        return screen;
    }
    // Opens the screen and waits for its first load to show rows.
    void openLoaded(const char *language = "en", int rowCount = -1)
    {
        // With no row count given, one visible row is enough. A test that expects an empty list
        // has to pass 0, or the wait runs out.
        open(language);
        EXPECT_TRUE(waitUntil([&] {
            return !voicemail()->state().loading && voicemail()->state().list &&
                   (rowCount < 0 ? !rows().isEmpty() : rows().size() == rowCount);
        }));
    }

    QList<halvestra::VoicemailRow *> rows() const { return visible<halvestra::VoicemailRow>(); }
    QStringList rowLines() const
    {
        QStringList lines;
        for (auto *row : rows())
            lines << row->texts().caller + QStringLiteral(" | ") + row->texts().details;
        return lines;
    }
    halvestra::VoicemailRow *row(const QString &caller) const
    {
        // The first visible row with that caller, or null. A caller without a name goes by the
        // formatted number, such as "600 100 200".
        for (auto *r : rows()) {
            if (r->texts().caller == caller)
                return r;
        }
        return nullptr;
    }
    QStringList banners() const
    {
        QStringList texts;
        // Banners are compared by their accessible name, which is what a screen reader gets.
        for (auto *banner : visible<halvestra::PbxInfoBanner>())
            texts << banner->accessibleName();
        return texts;
    }
    QStringList texts() const
    {
        QStringList all;
        for (auto *text : visible<halvestra::PbxText>())
            all << text->text();
        return all;
    }
    void tap(QWidget *widget)
    {
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        QCoreApplication::processEvents();
    }
    // Taps a row and waits for its panel.
    halvestra::VoicemailPlayerPanel *expand(const QString &caller)
    {
        halvestra::VoicemailRow *tapped = row(caller);
        EXPECT_TRUE(tapped);
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // above and the null is handed to the caller.
        if (!tapped)
            return nullptr;
        // Read before the tap, so the wait below does not depend on the row widget surviving it.
        const QString id = tapped->messageId();
        tap(tapped);
        // Views added to a shown window appear on the next turn of the event loop.
        EXPECT_TRUE(waitUntil([&] {
            return screen->panel() && screen->panel()->message().id == id &&
                   screen->panel()->isVisibleTo(window.get());
        })) << "expanded "
            << screen->expanded().value_or("-").toStdString() << " of " << id.toStdString();
        return screen->panel();
    }
    QStringList voicemailRequests(const char *method) const
    {
        // The filter matches anywhere in a log line; the space after the method ties it to the
        // start of the path.
        return pbx->requestLog().filter(QString::fromLatin1(method) + u' ');
    }

    void shoot(const QString &name)
    {
        const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/voicemail");
        QDir().mkpath(dir);
        // Lets pending layout and show events run first, so the picture has the state the test
        // just checked. An earlier picture of the same name is overwritten.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().toImage().save(dir + u'/' + name + QStringLiteral(".png")));
    }
};
