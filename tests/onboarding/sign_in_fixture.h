#pragma once

#include "features/connect/pairing_link_source.h"
#include "features/connect/pairing_payload.h"
#include "runtime/providers/provider_container.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"
#include "support/fake_pbx/fake_pbx.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace halvestra {
class AppLocalizations;
class AuthController;
class Router;
class RouterView;
struct PbxTrust;
} // namespace halvestra

// Links as the operating system would hand them to the app.
class ScriptedLinkSource : public halvestra::PairingLinkSource
{
public:
    void open(const QString &link) { Q_EMIT linkReceived(link); }
};

// One run of the app's sign-in pages against the fake PBX over loopback TLS: the real sign-in
// state machine, router and pages, an in-memory keychain and an offscreen window.
class SignInPages : public ::testing::Test
{
protected:
    FakePbx pbx;
    std::shared_ptr<halvestra::InMemorySecureKeyValueStorage> storage =
        std::make_shared<halvestra::InMemorySecureKeyValueStorage>();
    std::shared_ptr<ScriptedLinkSource> links = std::make_shared<ScriptedLinkSource>();
    QWidget window; // stands for the host's main window
    std::unique_ptr<halvestra::ProviderContainer> container;
    halvestra::RouterView *view = nullptr;

    void TearDown() override;

    static const halvestra::AppLocalizations &en();
    static const halvestra::AppLocalizations &pl();
    // Connect clients that give up quickly on a PBX that never answers.
    static halvestra::ProviderOverride impatientConnectClients();
    // The trust of a PBX whose certificate `ca` signed, pinned to it.
    static halvestra::PbxTrust trustOf(const TestIdentity &ca);
    // Stores the session "t0k" for the fake PBX with the trust of `ca`, as an earlier run would.
    void storeSession(const TestIdentity &ca);

    // Starts the run (signed out once the restore settles) in this language and layout.
    void start(const halvestra::AppLocalizations &l10n, bool desktop = true,
               std::vector<halvestra::ProviderOverride> extra = {});
    // The same run with whatever the keychain holds; returns once the restore settles.
    void startStored(const halvestra::AppLocalizations &l10n, bool desktop = true,
                     std::vector<halvestra::ProviderOverride> extra = {});
    halvestra::Router *router() const;
    halvestra::AuthController *auth() const;
    // The page the router shows now, as the expected type (fails the test otherwise); a page
    // inside the desktop sign-in frame is found inside it.
    template<typename Page>
    Page *page() const
    {
        auto *shown = qobject_cast<Page *>(visiblePage());
        if (!shown)
            shown = qobject_cast<Page *>(framedPage());
        EXPECT_TRUE(shown) << "the visible page is not the expected one";
        return shown;
    }
    QWidget *visiblePage() const;
    // The page inside the sign-in frame the router shows now, if it shows one.
    QWidget *framedPage() const;

    // A pairing code for the fake PBX, valid there unless `known` is false.
    halvestra::PairingPayload code(const QString &number = QStringLiteral("101"), bool known = true,
                                   bool ownPin = true);
    QString linkOf(const halvestra::PairingPayload &payload) const;
    // Every text shown under the widget.
    static QStringList textsUnder(const QWidget *root);
    // Saves a picture of the window under build/test-artifacts/<folder>/.
    void photograph(const QString &name, const QString &folder = QStringLiteral("onboarding"));

    int tokens = 0;
};
