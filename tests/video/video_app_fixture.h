/*
 * Builds the signed-in app around scripted collaborators and gives video tests short steps to
 * drive it and inspect its widgets. makeApp() comes first, because container(), controller() and
 * phone() reach through app. inCall() then puts the phone and the engine events on call c1,
 * signal() and changePhone() feed in later changes, and open() shows a view that named() and
 * texts() search. The fakes belong to the fixture, not to app, so their settings and recordings
 * outlast a second makeApp().
 */
#pragma once

#include "scripted_video_engine.h"

#include "design/pbx_text.h"
#include "design/pbx_text_style.h"
#include "design/pbx_theme.h"
#include "features/host_channels/screen_awake_gateway.h"
#include "features/phone/camera_permission.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_engine_provider.h"
#include "features/phone/video_call_controller.h"
#include "features/phone/video_call_engine_provider.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/platform_capabilities.h"
#include "support/account_fixture/signed_in_app.h"
#include "support/phone/phone_state_stand_in.h"
#include "support/phone/scripted_phone_engine.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <memory>

// The app with a stand-in phone whose state the test sets, the scripted phone engine for call
// events, and the scripted video engine, camera and screen; timers on the manual clock.
class VideoAppTest : public ::testing::Test
{
protected:
    void SetUp() override { halvestra::loadPbxFonts(); }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::processEvents();
        app.reset();
    }

    void makeApp(bool withVideo = true)
    {
        using namespace halvestra;
        // Views go before the container they watch.
        window.reset();
        QCoreApplication::processEvents();
        // The platform override reads os only when its provider is built, so a test sets os before
        // anything reads the capabilities. Without video the engine provider is still overridden,
        // with null.
        std::vector<ProviderOverride> overrides{
            platformCapabilitiesProvider.overrideWith(
                [this](Ref &) { return PlatformCapabilities{os}; }),
            PhoneStateStandIn::provider(),
            phoneEngineProvider.overrideWithValue(phoneEngine),
            videoCallEngineProvider.overrideWithValue(
                withVideo ? std::shared_ptr<VideoCallEngine>(video) : nullptr),
            cameraPermissionProvider.overrideWithValue(camera),
            screenAwakeGatewayProvider.overrideWithValue(awake),
        };
        app = std::make_unique<SignedInApp>(std::move(overrides));
    }

    halvestra::ProviderContainer &container() { return *app->container; }
    halvestra::VideoCallController *controller()
    {
        return container().read(halvestra::videoCallControllerProvider);
    }
    const halvestra::VideoCallState &state() { return controller()->state(); }
    PhoneStateStandIn *phone()
    {
        // The cast relies on makeApp() having overridden the phone with
        // PhoneStateStandIn::provider().
        return static_cast<PhoneStateStandIn *>(
            container().read(halvestra::phoneControllerProvider));
    }

    // A confirmed call "c1" with a colleague on 102.
    void inCall(const QString &number = QStringLiteral("102"))
    {
        using namespace halvestra;
        PhoneState s;
        s.status = PhoneStatus::inCall;
        s.remoteName = QStringLiteral("Ola Kowalska");
        s.remoteNumber = number;
        s.connectedAt = app->clock->now();
        phone()->set(s);
        // Called for its effect: the controller has to exist before the two engine events below,
        // or it would miss them.
        controller();
        phoneEngine->sendCallStarted({QStringLiteral("c1"), false, s.remoteName, s.remoteNumber});
        phoneEngine->sendCallConfirmed(QStringLiteral("c1"));
    }
    void changePhone(const std::function<void(halvestra::PhoneState &)> &change)
    {
        // Works on a copy and sets it whole, so fields the change leaves alone keep their values.
        halvestra::PhoneState s = phone()->state();
        change(s);
        phone()->set(s);
    }
    void signal(halvestra::VideoSignalEvent event,
                std::optional<halvestra::VideoDeclineReason> reason = std::nullopt,
                std::optional<bool> on = std::nullopt)
    {
        // The call id is fixed to the one inCall() starts; a signal for another call has to go
        // through video->send().
        video->send(halvestra::VideoSignalReceived{QStringLiteral("c1"), {event, reason, on}});
    }
    // Runs the controller's request to its end (its awaits finish at once).
    void request()
    {
        // With holdStarts or holdAnswer set, this returns while the request still waits for
        // release().
        halvestra::unawaited(controller()->request(), halvestra::ignoreTaskError);
        QCoreApplication::processEvents();
    }

    template<typename W>
    W *open(std::function<W *(QWidget *)> make, const char *language = "en",
            QSize size = QSize(420, 860))
    {
        using namespace halvestra;
        window = std::make_unique<QWidget>();
        window->resize(size);
        // Theme and localization are set before make runs, so the widget can find them on its
        // parent while it is constructed. The window owns a widget parented to it, so the returned
        // pointer dies at the next open() or makeApp().
        setPbxTheme(window.get(), PbxTheme::light());
        setLocalizationScope(window.get(), lookupAppLocalizations(QString::fromLatin1(language)));
        W *widget = make(window.get());
        widget->setGeometry(QRect(QPoint(), size));
        window->show();
        QCoreApplication::processEvents();
        return widget;
    }
    template<typename W = QWidget>
    W *named(const QString &name) const
    {
        // Skips hidden widgets of the same name, so null means that none is shown, not that none
        // exists.
        for (W *w : window->findChildren<W *>(name))
            if (w->isVisibleTo(window.get()))
                return w;
        return nullptr;
    }
    QStringList texts() const
    {
        QStringList out;
        // Visibility here follows the hidden flags up to the window, so text that is covered or
        // scrolled out of sight still counts.
        for (auto *t : window->findChildren<halvestra::PbxText *>())
            if (t->isVisibleTo(window.get()) && !t->text().isEmpty())
                out.append(t->text());
        return out;
    }

    halvestra::AppOs os = halvestra::AppOs::macos;
    std::shared_ptr<ScriptedPhoneEngine> phoneEngine = std::make_shared<ScriptedPhoneEngine>();
    std::shared_ptr<ScriptedVideoEngine> video = std::make_shared<ScriptedVideoEngine>();
    std::shared_ptr<ScriptedCamera> camera = std::make_shared<ScriptedCamera>();
    std::shared_ptr<RecordingScreenAwake> awake = std::make_shared<RecordingScreenAwake>();
    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<QWidget> window;
};
