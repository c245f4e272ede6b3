#pragma once

#include "app/screens/call/call_brand_button.h"
#include "app/screens/call/call_round_action.h"
#include "app/screens/call/call_status_line.h"
#include "design/pbx_button.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/contacts/directory_lists.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_engine_provider.h"
#include "l10n/app_localizations.h"
#include "runtime/platform_capabilities.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_directory.h"
#include "support/fake_pbx/fake_pbx_phone.h"
#include "support/phone/phone_state_stand_in.h"
#include "support/phone/scripted_phone_engine.h"
#include "support/screens/screen_finders.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget)
        : QObject(widget)
    {
        widget->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A signed-in app on the fake PBX with the team directory, and a screen in a window of its own.
// By default the phone is a stand-in whose state the test sets; with the real phone the phone
// controller runs over the scripted engine.
class CallScreensTest : public ::testing::Test, public ScreenFinders
{
protected:
    QWidget *screenWindow() const override { return window.get(); }
    halvestra::AppOs os = halvestra::AppOs::macos;
    // With realPhone: the app's own phone engine instead of the scripted one (the test gives
    // its media and network).
    bool realEngine = false;
    // Runs once the routes exist, before signing in (the phone provisions on sign-in).
    std::function<void()> beforeSignIn;
    std::shared_ptr<ScriptedPhoneEngine> engine;
    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<FakePbxDirectory> directory;
    std::unique_ptr<FakePbxPhone> phoneRoutes;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QObject> teamWatcher;

    void SetUp() override { halvestra::loadPbxFonts(); }
    void TearDown() override
    {
        teamWatcher.reset();
        window.reset();
        QCoreApplication::processEvents();
        phoneRoutes.reset();
        directory.reset();
        app.reset();
    }

    // The app with a stand-in phone (realPhone false) or the phone controller over the scripted
    // engine; signed in, with the team list given.
    void makeApp(bool realPhone = false, QJsonArray team = defaultTeam(),
                 std::vector<halvestra::ProviderOverride> extra = {})
    {
        using namespace halvestra;
        window.reset();
        engine = std::make_shared<ScriptedPhoneEngine>();
        std::vector<ProviderOverride> overrides{
            platformCapabilitiesProvider.overrideWith(
                [this](Ref &) { return PlatformCapabilities{os}; }),
        };
        if (realPhone && !realEngine)
            overrides.push_back(phoneEngineProvider.overrideWithValue(engine));
        else if (!realPhone)
            overrides.push_back(PhoneStateStandIn::provider());
        overrides.insert(overrides.end(), extra.begin(), extra.end());
        app = std::make_unique<SignedInApp>(std::move(overrides));
        directory = std::make_unique<FakePbxDirectory>(app->pbx);
        directory->team = std::move(team);
        phoneRoutes = std::make_unique<FakePbxPhone>(app->pbx);
        phoneRoutes->now = [c = app->clock] { return c->now(); };
        if (realPhone)
            phone();
        if (beforeSignIn)
            beforeSignIn();
        app->signIn();
    }

    static QJsonArray defaultTeam()
    {
        return {FakePbxDirectory::member("s-1", "Me Myself", "+48 22 100 10 01", "available", true),
                FakePbxDirectory::member("s-2", "Ola Kowalska", "102", "available"),
                FakePbxDirectory::member("s-3", "Piotr Zieliński", "103", "in_call"),
                FakePbxDirectory::member("s-4", "Bartek Nowak", "202", "available")};
    }

    // Keeps the team list alive and waits until it has loaded.
    bool waitForTeam()
    {
        using namespace halvestra;
        teamWatcher = std::make_unique<QObject>();
        container().watch(teamWatcher.get(), teamProvider,
                          [](const AsyncValue<QList<TeamMember>> &) {});
        return waitUntil([&] { return container().read(teamProvider).hasValue(); });
    }

    halvestra::PhoneController *phone() const
    {
        return app->container->read(halvestra::phoneControllerProvider);
    }
    void setPhone(halvestra::PhoneState state)
    {
        static_cast<PhoneStateStandIn *>(phone())->set(std::move(state));
    }
    halvestra::ProviderContainer &container() { return *app->container; }

    // A window with the theme and the language, holding the widget made by make(window).
    template<typename W>
    W *open(std::function<W *(QWidget *)> make, const char *language = "en",
            QSize size = QSize(420, 860))
    {
        using namespace halvestra;
        window = std::make_unique<QWidget>();
        window->resize(size);
        setPbxTheme(window.get(), PbxTheme::light());
        setLocalizationScope(window.get(), lookupAppLocalizations(QString::fromLatin1(language)));
        W *widget = make(window.get());
        widget->setGeometry(QRect(QPoint(), size));
        window->show();
        QCoreApplication::processEvents();
        return widget;
    }

    // Every text the user sees: text views, round actions and buttons, in tree order.
    QStringList texts() const
    {
        QStringList out;
        for (auto *t : visible<halvestra::PbxText>()) {
            if (!t->text().isEmpty())
                out.append(t->text());
        }
        for (auto *l : visible<halvestra::CallStatusLine>())
            out.append(l->text());
        for (auto *a : visible<halvestra::CallRoundAction>())
            out.append(a->text());
        for (auto *b : visible<halvestra::PbxButton>()) {
            if (!b->text().isEmpty())
                out.append(b->text());
        }
        for (auto *b : visible<halvestra::CallBrandButton>())
            out.append(b->text());
        return out;
    }
    QStringList roundActions() const
    {
        QStringList out;
        for (auto *a : visible<halvestra::CallRoundAction>())
            out.append(a->text());
        return out;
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
    halvestra::CallRoundAction *action(const QString &label) const
    {
        for (auto *a : visible<halvestra::CallRoundAction>()) {
            if (a->text() == label)
                return a;
        }
        return nullptr;
    }
    void settle() { QCoreApplication::processEvents(); }

    void shoot(const QString &name)
    {
        const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/calls");
        QDir().mkpath(dir);
        settle();
        EXPECT_TRUE(window->grab().toImage().save(dir + u'/' + name + QStringLiteral(".png")));
    }
};
