#pragma once

#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_status.h"
#include "features/voicemail/voicemail_controller.h"
#include "features/voicemail/voicemail_playback_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/platform_capabilities.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_directory.h"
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

#include <functional>

// A desktop view in a window of its own, over the real providers signed in to the fake PBX,
// with recorded calls, a phone that can dial and a scripted voicemail output.
class DesktopPeopleTest : public ::testing::Test, public ScreenFinders
{
protected:
    QWidget *screenWindow() const override { return window.get(); }
    // Shared with the container but held by the fixture, so the calls and the player outlive
    // makeApp: what they recorded under an earlier app in the same test is still there.
    std::shared_ptr<RecordedCalls> calls = std::make_shared<RecordedCalls>();
    std::shared_ptr<ScriptedVoicemailPlayer> player = std::make_shared<ScriptedVoicemailPlayer>();
    // Members are destroyed in reverse order, so the window and the fakes, declared after the app
    // they depend on, also go first without TearDown.
    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<FakePbxDirectory> directory;
    std::unique_ptr<FakePbxVoicemail> voicemailPbx;
    std::unique_ptr<QWidget> window;

    void SetUp() override
    {
        halvestra::loadPbxFonts();
        makeApp({});
    }
    void TearDown() override
    {
        window.reset();
        // Lets events left by the closing window run while the container still exists.
        QCoreApplication::processEvents();
        directory.reset();
        voicemailPbx.reset();
        app.reset();
    }
    void makeApp(std::vector<halvestra::ProviderOverride> extra)
    {
        using namespace halvestra;
        window.reset();
        directory.reset();
        voicemailPbx.reset();
        std::vector<ProviderOverride> overrides{
            phoneCallsProvider.overrideWithValue(calls),
            PhoneStateStandIn::provider(),
            voicemailPlayerProvider.overrideWith(
                [this](Ref &) -> std::shared_ptr<VoicemailPlayer> { return player; }),
        };
        overrides.insert(overrides.end(), extra.begin(), extra.end());
        // The old app is destroyed only after the new one is built, and pointers read from its
        // container end with it.
        app = std::make_unique<SignedInApp>(std::move(overrides));
        setCanDial(true);
        directory = std::make_unique<FakePbxDirectory>(app->pbx);
        voicemailPbx = std::make_unique<FakePbxVoicemail>(app->pbx);
    }
    void setCanDial(bool can)
    {
        using namespace halvestra;
        PhoneState state;
        state.status = can ? PhoneStatus::ready : PhoneStatus::idle;
        // The unchecked cast holds because makeApp overrides the phone provider with
        // PhoneStateStandIn.
        static_cast<PhoneStateStandIn *>(app->container->read(phoneControllerProvider))->set(state);
    }
    // A window of the size, in the language, holding what make builds under it.
    template<typename View>
    View *open(QSize size, const char *language, const std::function<View *(QWidget *parent)> &make,
               bool dark = false)
    {
        using namespace halvestra;
        // Replacing the window deletes the view of an earlier open, so pointers to it must not be
        // used again.
        window = std::make_unique<QWidget>();
        window->resize(size);
        // Theme and language are set before make runs, so the view can already read them in its
        // constructor.
        setPbxTheme(window.get(), dark ? PbxTheme::dark() : PbxTheme::light());
        setLocalizationScope(window.get(), lookupAppLocalizations(QString::fromLatin1(language)));
        View *view = make(window.get());
        view->setGeometry(QRect(QPoint(), size));
        window->show();
        return view;
    }
    void resizeTo(QWidget *view, QSize size)
    {
        window->resize(size);
        view->setGeometry(QRect(QPoint(), size));
        QCoreApplication::processEvents();
    }
    halvestra::VoicemailController *voicemail() const
    {
        return app->container->read(halvestra::voicemailProvider);
    }
    halvestra::VoicemailPlaybackController *playback() const
    {
        return app->container->read(halvestra::voicemailPlaybackProvider);
    }
    QStringList texts() const
    {
        QStringList all;
        for (auto *text : visible<halvestra::PbxText>())
            all << text->text();
        return all;
    }
    // Whether the text comes to show: a rebuilt part shows on the next turn of the event loop.
    bool showing(const QString &text) const
    {
        return waitUntil([&] { return texts().contains(text); });
    }
    void tap(QWidget *widget)
    {
        // The assertion leaves tap alone: with a null widget the test is marked failed but the
        // caller goes on.
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        QCoreApplication::processEvents();
    }
    void shoot(const QString &name)
    {
        const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/desktop-people");
        // QImage::save does not create directories.
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().toImage().save(dir + u'/' + name + QStringLiteral(".png")));
    }
};
