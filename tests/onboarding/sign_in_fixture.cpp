/*
 * Builds one in-process run of the sign-in pages and takes it down again. The start methods fill a
 * provider container with test overrides, put a view of its router into the window, and wait until
 * the auth controller has left its loading state. A session has to be written to the shared
 * in-memory storage before that, because the restore reads it during the start. The remaining
 * helpers issue pairing codes the fake PBX knows, wrap them into links, and read or photograph
 * what the window shows.
 */
#include "sign_in_fixture.h"

#include "app/desktop/desktop_window.h"
#include "app/router/app_router.h"
#include "app/router/router_view.h"
#include "app/screens/connect/desktop_auth_frame.h"
#include "design/pbx_button.h"
#include "design/pbx_text.h"
#include "design/pbx_text_style.h"
#include "features/auth/account_api.h"
#include "features/auth/auth_controller.h"
#include "features/auth/push_registrations.h"
#include "l10n/app_localizations.h"
#include "platform/api/api_client.h"
#include "platform/api/pbx_authority.h"
#include "platform/api/pbx_tls.h"
#include "platform/api/pbx_tls_providers.h"
#include "platform/link/pbx_link.h"
#include "platform/session/secure_session_store.h"
#include "runtime/platform_capabilities.h"
#include "runtime/storage/secure_key_value_storage.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QDir>
#include <QVBoxLayout>

using namespace halvestra;
using namespace std::chrono_literals;

const AppLocalizations &SignInPages::en()
{
    return lookupAppLocalizations(u"en");
}

const AppLocalizations &SignInPages::pl()
{
    return lookupAppLocalizations(u"pl");
}

ProviderOverride SignInPages::impatientConnectClients()
{
    return connectApiFactoryProvider.overrideWithValue([](const PbxLink &link) {
        return std::make_shared<ConnectApi>(std::make_shared<ApiClient>(
            link.baseUrl, link.adapter(),
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            ApiClientCallbacks{}, ApiTimeouts{2s, 1s}));
    });
}

PbxTrust SignInPages::trustOf(const TestIdentity &ca)
{
    // The pin comes from the same CA certificate as the authority. It is dereferenced unchecked,
    // so `ca` must hold a certificate that a pin can be computed from.
    PbxTrust trust;
    trust.authority = ca.pem();
    trust.tlsPin = *certificatePin(ca.pem());
    return trust;
}

void SignInPages::storeSession(const TestIdentity &ca)
{
    // Writes to the storage that startStored() hands to the app, so call this first. It only fills
    // the keychain: the fake PBX learns of the token through `pbx.sessions`, which a test sets
    // itself.
    SecureSessionStore store(storage);
    runSync(store.write({pbx.apiUrl(), QStringLiteral("t0k")}));
    runSync(store.writeTrust(trustOf(ca)));
}

void SignInPages::TearDown()
{
    // The view goes first because it was built on the router that the container provides. Clearing
    // the pointer lets this run twice, as when a test calls it between two runs and the framework
    // calls it again at the end.
    delete view;
    view = nullptr;
    delete window.layout(); // a test may start a second run in the same window
    container.reset();
}

void SignInPages::start(const AppLocalizations &l10n, bool desktop,
                        std::vector<ProviderOverride> extra)
{
    // A failed wait in there returns only from startStored(), so the location check below runs
    // either way.
    startStored(l10n, desktop, std::move(extra));
    ASSERT_EQ(router()->location(), QStringLiteral("/connect"));
}

void SignInPages::startStored(const AppLocalizations &l10n, bool desktop,
                              std::vector<ProviderOverride> extra)
{
    loadPbxFonts();
    AuthorityDownloadLimits limits;
    limits.timeout = 3s;
    limits.httpPort = 9; // nothing listens there on loopback
    limits.httpsPort = 9;
    std::vector<ProviderOverride> overrides{
        secureKeyValueStorageProvider.overrideWithValue(storage),
        secureStorageRetryDelayProvider.overrideWithValue(1ms),
        pbxAuthorityFetcherProvider.overrideWithValue(
            std::make_shared<const HttpPbxAuthorityFetcher>(limits)),
        deviceIdentityProvider.overrideWithValue([]() -> QCoro::Task<DeviceIdentity> {
            // The identity says macOS in both layouts; `desktop` only switches the platform
            // capabilities below between macOS and Android.
            co_return DeviceIdentity{QStringLiteral("Test desk"), DevicePlatform::macos,
                                     QStringLiteral("0.1.0")};
        }),
        collaborationWipeProvider.overrideWithValue([]() -> QCoro::Task<void> { co_return; }),
        pairingLinkSourceProvider.overrideWithValue(links),
        platformCapabilitiesProvider.overrideWithValue(
            PlatformCapabilities{desktop ? AppOs::macos : AppOs::android}),
        desktopWindowProvider.overrideWithValue(std::make_shared<NativeDesktopWindow>(&window)),
    };
    // The test's own overrides come after the fixture's in the list.
    for (auto &o : extra)
        overrides.push_back(std::move(o));
    // Has to exist before the view, since router() and auth() both read from it.
    container = std::make_unique<ProviderContainer>(std::move(overrides));
    setLocalizationScope(&window, l10n);
    window.resize(1280, 800);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new RouterView(router());
    layout->addWidget(view);
    // The restore may settle in a state other than signed out, so callers with a stored session
    // check the location themselves.
    ASSERT_TRUE(waitUntil([&] { return auth()->state().kind != AuthKind::loading; }, 10s));
}

Router *SignInPages::router() const
{
    return container->read(appRouterProvider)->router();
}

AuthController *SignInPages::auth() const
{
    return container->read(authControllerProvider);
}

QWidget *SignInPages::visiblePage() const
{
    // Null before the start and after TearDown().
    return view ? view->visiblePage() : nullptr;
}

QWidget *SignInPages::framedPage() const
{
    // The cast passes null on, so a missing page gives null just as an unframed one does.
    auto *frame = qobject_cast<DesktopAuthFrame *>(visiblePage());
    return frame ? frame->page() : nullptr;
}

PairingPayload SignInPages::code(const QString &number, bool known, bool ownPin)
{
    // The counter makes each token of a test different. The first is "token-1-", 8 characters,
    // padded with 35 x to 43.
    const QString token = QStringLiteral("token-%1-").arg(++tokens).leftJustified(43, u'x');
    if (known)
        pbx.pairingCodes.insert(token, FakePbx::PairingCode::valid);
    // With `ownPin` false the code carries the pin of the other CA, which the PBX does not match.
    const TestIdentity &ca = ownPin ? TestPki::instance().caA : TestPki::instance().caB;
    return {pbx.apiUrl(), number, token, certificatePin(ca.pem())};
}

QString SignInPages::linkOf(const PairingPayload &payload) const
{
    // The values go in without JSON escaping, so they must hold no quotes or backslashes, and the
    // payload must have a pin.
    QString json =
        QStringLiteral(R"({"kind":"halvestra-pairing","v":2,"apiUrl":"%1","number":"%2",)"
                       R"("token":"%3","tlsPin":"%4"})")
            .arg(payload.apiUrl, payload.number, payload.token, *payload.tlsPin);
    // The URL alphabet without "=" padding lets the data stand in the query without
    // percent-encoding.
    return "halvestra://pair?p=" +
           QString::fromLatin1(json.toUtf8().toBase64(QByteArray::Base64UrlEncoding |
                                                      QByteArray::OmitTrailingEquals));
}

QStringList SignInPages::textsUnder(const QWidget *root)
{
    QStringList texts;
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        // Asks whether the widget would show if `root` did, so texts can be read before
        // photograph() has ever shown the window. isVisible() would be false for all of them then.
        if (!w->isVisibleTo(root))
            continue;
        if (const auto *text = qobject_cast<const PbxText *>(w))
            texts << text->text();
        else if (const auto *button = qobject_cast<const PbxButton *>(w))
            texts << button->text();
    }
    return texts;
}

void SignInPages::photograph(const QString &name, const QString &folder)
{
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/") + folder;
    QDir().mkpath(dir);
    // Shown and given a round of events first, so that pending layout and paint work is done
    // before the grab.
    window.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.grab().save(dir + u'/' + name));
}
