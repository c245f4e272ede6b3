#include "sign_in_fixture.h"

#include "app/router/router.h"
#include "app/screens/connect/address_screen.h"
#include "app/screens/connect/confirm_pairing_screen.h"
#include "app/screens/connect/desktop_auth_frame.h"
#include "app/screens/connect/desktop_first_run_screen.h"
#include "app/screens/connect/desktop_login_screen.h"
#include "app/screens/connect/offline_screen.h"
#include "app/screens/connect/pairing_link_screen.h"
#include "app/screens/connect/scan_screen.h"
#include "design/pbx_button.h"
#include "design/pbx_text_field.h"
#include "l10n/app_localizations.h"
#include "platform/api/pbx_tls.h"
#include "platform/session/secure_session_store.h"
#include "platform/session/stored_session.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const QString folder = QStringLiteral("signin");

} // namespace

// Every sign-in page of the desktop with the real providers against the fake PBX, in each
// language: a picture of each under build/test-artifacts/signin/, and the texts each shows.
class SignInGallery : public SignInPages
{
protected:
    using PageTexts = QMap<QString, QStringList>;

    void keep(PageTexts &pages, const QString &name, const QString &language, QWidget *page)
    {
        ASSERT_TRUE(page) << name.toStdString();
        pages.insert(name, textsUnder(page));
        photograph(name + u'-' + language + QStringLiteral(".png"), folder);
    }

    PageTexts walk(const QString &language)
    {
        PageTexts pages;
        const AppLocalizations &l10n = lookupAppLocalizations(language);
        start(l10n);
        keep(pages, QStringLiteral("first-run"), language, framedPage());

        router()->push(QStringLiteral("/connect/address"));
        auto *address = page<AddressScreen>();
        keep(pages, QStringLiteral("address"), language, address);
        if (!address)
            return pages;
        // The fake PBX answers over TLS; its CA is trusted on first use, so the sign-in page
        // asks the user to compare the fingerprint.
        address->field()->setText(QStringLiteral("https://127.0.0.1:%1").arg(pbx.server().port()));
        address->mainButton()->click();
        EXPECT_TRUE(waitUntil([&] { return router()->visibleLocation() == u"/login"; }, 15s));
        keep(pages, QStringLiteral("login-fingerprint"), language, page<DesktopLoginScreen>());

        router()->go(QStringLiteral("/connect"));
        router()->push(QStringLiteral("/connect/confirm"), code());
        keep(pages, QStringLiteral("confirm"), language, page<ConfirmPairingScreen>());

        links->open(linkOf(code(QStringLiteral("102"))));
        EXPECT_TRUE(waitUntil([&] { return router()->visibleLocation() == u"/pair-link"; }));
        keep(pages, QStringLiteral("pair-link"), language, framedPage());

        // A stored session whose pin the PBX does not match: the offline page, unframed.
        TearDown();
        storage = std::make_shared<InMemorySecureKeyValueStorage>();
        pbx.sessions.insert(QStringLiteral("t0k"), QStringLiteral("dev-1"));
        SecureSessionStore store(storage);
        runSync(store.write({pbx.apiUrl(), QStringLiteral("t0k")}));
        PbxTrust stale;
        stale.authority = TestPki::instance().caB.pem();
        stale.tlsPin = *certificatePin(*stale.authority);
        runSync(store.writeTrust(stale));
        startStored(l10n);
        EXPECT_TRUE(waitUntil([&] { return router()->location() == u"/offline"; }, 10s));
        keep(pages, QStringLiteral("offline"), language, page<OfflineScreen>());

        // The scanner is a page of the phone layout only; this computer has no camera.
        TearDown();
        storage = std::make_shared<InMemorySecureKeyValueStorage>();
        start(l10n, false);
        window.resize(400, 800);
        router()->push(QStringLiteral("/connect/scan"));
        auto *scanner = page<ScanScreen>();
        EXPECT_TRUE(scanner &&
                    waitUntil([&] { return scanner->step() == ScanScreen::CameraStep::failed; }));
        keep(pages, QStringLiteral("scan"), language, scanner);
        window.resize(1280, 800);
        return pages;
    }
};

TEST_F(SignInGallery, EveryPageInEnglishAndPolishWithNothingLeftUntranslated)
{
    const PageTexts english = walk(QStringLiteral("en"));
    TearDown();
    storage = std::make_shared<InMemorySecureKeyValueStorage>();
    const PageTexts polish = walk(QStringLiteral("pl"));
    ASSERT_EQ(english.keys(), polish.keys());
    // Every text with a word in it is worded for its language; numbers and addresses read the
    // same in both.
    for (auto it = polish.begin(); it != polish.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_FALSE(it.value().isEmpty());
        const QStringList shown = english.value(it.key());
        QSet<QString> same = QSet<QString>(it.value().begin(), it.value().end()) &
                             QSet<QString>(shown.begin(), shown.end());
        same.removeIf([](const QString &text) {
            return std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
        });
        EXPECT_TRUE(same.isEmpty())
            << QStringList(same.begin(), same.end()).join(u'|').toStdString();
    }
}
