#include "sign_in_fixture.h"

#include "app/router/router.h"
#include "app/screens/connect/desktop_login_screen.h"
#include "app/screens/connect/login_form.h"
#include "app/screens/connect/login_screen.h"
#include "design/pbx_button.h"
#include "design/pbx_text_field.h"
#include "features/auth/account_api.h"
#include "features/auth/auth_controller.h"
#include "features/desktop/desktop_system.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "platform/api/api_client.h"
#include "platform/api/pbx_tls.h"
#include "platform/link/pbx_link.h"
#include "platform/session/stored_session.h"
#include "support/wait_until.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Records what the page asks of the operating system.
class RecordingDesktopSystem final : public DesktopSystem
{
public:
    // Holds one entry per call in the order of the calls, so an empty list means the app never
    // asked, which is different from a recorded false.
    QList<bool> registrations;

    QCoro::Task<bool> prepareNotices() override { co_return false; }
    QCoro::Task<void> showNotice(DesktopNotice) override { co_return; }
    QCoro::Task<void> closeNotice(QString) override { co_return; }
    QCoro::Task<void> requestAttention(bool) override { co_return; }
    QCoro::Task<bool> openFile(QString) override { co_return false; }
    QCoro::Task<std::optional<bool>> launchAtLogin() override { co_return std::nullopt; }
    QCoro::Task<bool> setLaunchAtLogin(bool enabled) override
    {
        // The coroutine records the value and reports success, so the app sees a system that
        // accepted the setting.
        registrations.append(enabled);
        co_return true;
    }
};

// Every message the process writes while it lives, debug output included.
class MessageRecorder
{
public:
    MessageRecorder()
    {
        // The list is shared by all recorders, so messages left by an earlier one are dropped
        // first.
        s_messages.clear();
        // Turns on debug output for every category. Messages of a disabled category wouldn't reach
        // the handler, and a leak there would go unnoticed.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { s_messages << text; });
    }
    ~MessageRecorder()
    {
        // Puts back the handler that was active before, so later tests log as usual. The filter
        // rules are reset to none, not to an earlier set.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList messages() { return s_messages; }

private:
    // Static because Qt's message handler is a plain function pointer: the lambda can't capture
    // the recorder. Two recorders alive at once would therefore write into the same list.
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

const QString numberRule = QStringLiteral("Enter the internal number, digits only.");
const QString loginPath = QStringLiteral("/api/v1/mobile/login");

} // namespace

class LoginPages : public SignInPages
{
protected:
    // Shared with the app through a provider override, so the test can read what the app asked for
    // while the app still holds the object.
    std::shared_ptr<RecordingDesktopSystem> system = std::make_shared<RecordingDesktopSystem>();

    // The link the address page finds for the fake PBX: its CA trusted on first use.
    PbxLink firstUseLink(bool firstUse = true) const
    {
        auto trust = std::make_shared<PbxTrust>();
        trust->authority = QString::fromLatin1(TestPki::instance().caA.certificatePem);
        // The pin is computed from the same CA certificate that is set as the authority, so the
        // two agree and the fake PBX is accepted.
        trust->tlsPin = *certificatePin(*trust->authority);
        // The flag alone separates a link trusted on first use from one whose trust came with a
        // pairing code; authority and pin stay the same.
        trust->firstUse = firstUse;
        return PbxLink{const_cast<FakePbx &>(pbx).apiUrl(), trust};
    }
    void open(const AppLocalizations &l10n, const PbxLink &link, bool desktop = true,
              std::vector<ProviderOverride> extra = {})
    {
        extra.push_back(desktopSystemProvider.overrideWithValue(system));
        start(l10n, desktop, std::move(extra));
        // The address page is pushed first, so that the login page has a page beneath it, and
        // going back leads to /connect/address as in the real path.
        router()->push(QStringLiteral("/connect/address"));
        router()->push(QStringLiteral("/login"), link);
    }
    DesktopLoginScreen *desktopLogin() { return page<DesktopLoginScreen>(); }
    static void fill(LoginForm *form, const QString &number, const QString &password)
    {
        form->numberField()->setText(number);
        form->passwordField()->setText(password);
    }
};

// The invalid numbers cover a leading zero, one digit, seven digits, a letter, an empty field and
// a space in the middle. The password is filled in each time, so the number alone causes the
// refusal.
TEST_F(LoginPages, NumberAndPasswordAreCheckedBeforeAnythingIsSent)
{
    open(en(), firstUseLink());
    auto *screen = desktopLogin();
    ASSERT_TRUE(screen);
    LoginForm *form = screen->form();
    for (const char *number : {"0123", "1", "1234567", "10a", "", "1 01"}) {
        SCOPED_TRACE(number);
        fill(form, QString::fromLatin1(number), QStringLiteral("secret"));
        screen->mainButton()->click();
        EXPECT_EQ(form->numberField()->errorText(), numberRule);
        EXPECT_FALSE(form->busy());
    }
    // A valid number must clear its earlier error, and the empty password is then the one thing
    // left to report.
    fill(form, QStringLiteral("101"), QString());
    screen->mainButton()->click();
    EXPECT_EQ(form->numberField()->errorText(), QString());
    EXPECT_EQ(form->passwordField()->errorText(), "Enter your password.");
    EXPECT_TRUE(pbx.server().requestsTo(loginPath).isEmpty());
    EXPECT_TRUE(system->registrations.isEmpty());
}

TEST_F(LoginPages, TheNumberIsTrimmedThePasswordSentAsTypedAndLaunchAtLoginAppliedAfter)
{
    // A password of a single space makes the difference visible: if the app trimmed it, the field
    // would count as empty and no sign-in would be sent.
    pbx.subscriber.password = QStringLiteral(" ");
    open(en(), firstUseLink());
    auto *screen = desktopLogin();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->launchAtLoginBox()->isChecked());
    fill(screen->form(), QStringLiteral(" 101 "), QStringLiteral(" "));
    screen->mainButton()->click();
    screen->mainButton()->click(); // a second press while signing in starts nothing
    // Emits the form's own submit signal, which goes past the disabled button. The page must
    // ignore it by itself while it is busy, or the single request expected below would become two.
    Q_EMIT screen->form()->submitRequested();
    EXPECT_EQ(screen->mainButton()->text(), "Signing in...");
    EXPECT_FALSE(screen->mainButton()->isEnabled());
    EXPECT_FALSE(screen->backButton()->isEnabled());
    EXPECT_FALSE(screen->form()->changeButton()->isEnabled());
    // The box stays usable during the sign-in, unlike the buttons, since its choice is applied
    // afterwards.
    EXPECT_TRUE(screen->launchAtLoginBox()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/history"; }, 10s));
    const auto logins = pbx.server().requestsTo(loginPath);
    ASSERT_EQ(logins.size(), 1);
    const QJsonObject body = logins.first().json().toObject();
    EXPECT_EQ(body.value("number").toString(), "101");
    EXPECT_EQ(body.value("password").toString(), " ");
    // The setting may be applied after the router has already moved on, so it is waited for
    // separately.
    ASSERT_TRUE(waitUntil([&] { return !system->registrations.isEmpty(); }));
    EXPECT_EQ(system->registrations, QList<bool>{true});
}

TEST_F(LoginPages, AFailedSignInRegistersNothingAndAnUntickedBoxUnregisters)
{
    open(en(), firstUseLink());
    auto *screen = desktopLogin();
    ASSERT_TRUE(screen);
    // The box starts ticked, so one click clears it. The choice must survive the failed attempt,
    // as the second one relies on it.
    screen->launchAtLoginBox()->click();
    EXPECT_FALSE(screen->launchAtLoginBox()->isChecked());
    fill(screen->form(), QStringLiteral("101"), QStringLiteral("wrong"));
    screen->mainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->form()->busy(); }, 10s));
    EXPECT_EQ(screen->form()->error(), "Incorrect number or app password.");
    EXPECT_TRUE(textsUnder(screen).contains("Incorrect number or app password."));
    // The label is back to the first-use wording, not the plain "Sign in", because the link is
    // still one trusted on first use.
    EXPECT_EQ(screen->mainButton()->text(), "Fingerprint matches, sign in");
    EXPECT_TRUE(system->registrations.isEmpty());
    photograph(QStringLiteral("login-failed-en.png"));

    fill(screen->form(), QStringLiteral("101"), QStringLiteral("app-password"));
    screen->mainButton()->click();
    // Read straight after the click, before an answer can arrive, so the error must be cleared
    // when the attempt starts and not when it ends.
    EXPECT_FALSE(screen->form()->error()) << "a new attempt clears the last failure";
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/history"; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return !system->registrations.isEmpty(); }));
    // An unticked box is passed on as false. The app doesn't skip the call, so an earlier
    // registration would be removed.
    EXPECT_EQ(system->registrations, QList<bool>{false});
}

TEST_F(LoginPages, ThePasswordAppearsInNoLog)
{
    const QString password = QStringLiteral("Zx9-unmistakable-secret");
    pbx.subscriber.password = password;
    // Created before the app opens, so that messages from the start are recorded too.
    const MessageRecorder recorder;
    open(en(), firstUseLink());
    auto *screen = desktopLogin();
    ASSERT_TRUE(screen);
    // The wrong password contains the same distinctive word as the right one, so the search below
    // covers both the failed and the successful attempt.
    fill(screen->form(), QStringLiteral("101"), password + QStringLiteral("-wrong"));
    screen->mainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->form()->busy(); }, 10s));
    ASSERT_TRUE(screen->form()->error());
    fill(screen->form(), QStringLiteral("101"), password);
    screen->mainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/history"; }, 10s));
    for (const QString &message : MessageRecorder::messages())
        EXPECT_FALSE(message.contains(QStringLiteral("unmistakable"))) << message.toStdString();
}

TEST_F(LoginPages, FailuresAreWordedAndEndTheWait)
{
    // The identity source holds this flag by reference, so one running app can switch from a
    // working identity to a failing one between cases.
    bool identityFails = false;
    const DeviceIdentitySource identity = [&identityFails]() -> QCoro::Task<DeviceIdentity> {
        if (identityFails)
            throw std::runtime_error("no identity");
        co_return DeviceIdentity{QStringLiteral("Test desk"), DevicePlatform::macos,
                                 QStringLiteral("0.1.0")};
    };
    const ProviderOverride impatient =
        connectApiFactoryProvider.overrideWithValue([](const PbxLink &link) {
            // Builds a client without a session token or callbacks and with timeouts of 2 and 1
            // seconds. Both are well below the 10 second wait, so the silent server case ends in
            // the app's own error and not in the test's timeout.
            return std::make_shared<ConnectApi>(std::make_shared<ApiClient>(
                link.baseUrl, link.adapter(),
                []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
                ApiClientCallbacks{}, ApiTimeouts{2s, 1s}));
        });
    open(en(), firstUseLink(), true,
         {impatient, deviceIdentityProvider.overrideWithValue(identity)});
    auto *screen = desktopLogin();
    ASSERT_TRUE(screen);
    HttpResponse answer;
    // The route returns whatever the variable holds when a request arrives, so each case only has
    // to assign its answer before the click.
    pbx.server().route("POST", loginPath, [&answer](const HttpRequest &) { return answer; });
    const DeviceCopy copy(en(), true);
    struct Case
    {
        const char *why;
        HttpResponse answer;
        bool identityFails;
        QString error;
    };
    const Case cases[] = {
        {"access off", HttpResponse::error(403, "MOBILE_ACCESS_DISABLED", "Off."), false,
         "App access is switched off for this number. An administrator can switch it on."},
        {"insecure transport", HttpResponse::error(400, "MOBILE_INSECURE_TRANSPORT", "No."), false,
         copy.linkInsecureTransport()},
        {"too many", HttpResponse::error(429, "RATE_LIMITED", "Slow down."), false,
         "Too many attempts. Try again in a few minutes."},
        // No answer over the pinned link reads as the link's own failure.
        {"silence", HttpResponse::ofMode(HttpResponse::Mode::silent), false,
         copy.linkHttpsUnreachable()},
        // A failure of another kind must not leave the page on "Signing in..." for good.
        {"another kind", HttpResponse::notFound(), true, "Something went wrong. Try again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        answer = c.answer;
        identityFails = c.identityFails;
        fill(screen->form(), QStringLiteral("101"), QStringLiteral("app-password"));
        screen->mainButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !screen->form()->busy(); }, 10s));
        EXPECT_EQ(screen->form()->error(), c.error);
        EXPECT_TRUE(screen->mainButton()->isEnabled());
        // A failure must keep the user on the login page, where the next case fills the same form
        // again.
        EXPECT_EQ(router()->visibleLocation(), "/login");
    }
    EXPECT_TRUE(system->registrations.isEmpty());
}

TEST_F(LoginPages, TheFingerprintCardOnlyForAFirstUseLink)
{
    open(en(), firstUseLink());
    auto *screen = desktopLogin();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->form()->firstUseCard());
    const QStringList texts = textsUnder(screen->form()->firstUseCard());
    // One group of four hex digits followed by 15 more makes 16 groups, which is 64 digits or 32
    // bytes. The anchors make the whole line match, so a longer or shorter fingerprint fails.
    const QRegularExpression fingerprint(
        QStringLiteral("^PBX certificate fingerprint: [0-9A-F]{4}( [0-9A-F]{4}){15}$"));
    EXPECT_EQ(texts.filter(fingerprint).size(), 1) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts.contains("First connection to this PBX"));
    EXPECT_EQ(screen->mainButton()->text(), "Fingerprint matches, sign in");
    EXPECT_TRUE(
        textsUnder(screen).contains(QStringLiteral("127.0.0.1:%1").arg(pbx.server().port())));
    photograph(QStringLiteral("login-first-use-en.png"));

    // The old login page is taken off before the next is pushed, so the lookup finds the new one
    // and the address page stays directly beneath it.
    router()->pop();
    router()->push(QStringLiteral("/login"), firstUseLink(false));
    screen = desktopLogin();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->form()->firstUseCard()) << "trust from a pairing code";
    EXPECT_EQ(screen->mainButton()->text(), "Sign in");

    router()->pop();
    // This link carries no trust at all, so there is no certificate whose fingerprint could be
    // shown.
    router()->push(QStringLiteral("/login"), PbxLink{QStringLiteral("http://pbx.local/api"), {}});
    screen = desktopLogin();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->form()->firstUseCard()) << "plain HTTP";
    EXPECT_EQ(screen->mainButton()->text(), "Sign in");

    screen->backButton()->click();
    EXPECT_EQ(router()->visibleLocation(), "/connect/address");
}

TEST_F(LoginPages, SevenHundredSixtyPixelsPutTheFieldsSideBySide)
{
    open(pl(), firstUseLink());
    auto *screen = desktopLogin();
    ASSERT_TRUE(screen);
    window.show();
    // One pixel below the limit the fields are stacked and the page carries the language menu; at
    // 760 both change together. The events are processed after each resize so that the layout is
    // up to date when it is read.
    window.resize(759, 760);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->form()->fieldsSideBySide());
    EXPECT_TRUE(screen->topBarLanguageMenu());
    photograph(QStringLiteral("login-narrow-pl.png"));
    window.resize(760, 760);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->form()->fieldsSideBySide());
    EXPECT_FALSE(screen->topBarLanguageMenu());
    EXPECT_TRUE(textsUnder(screen).contains("Odcisk się zgadza, zaloguj"));
    // Worded for the system the app runs on: this build's host is Linux, not a Mac.
    EXPECT_EQ(screen->launchAtLoginBox()->text(), "Uruchamiaj po zalogowaniu");
    window.resize(1280, 800);
    photograph(QStringLiteral("login-pl.png"));
}

TEST_F(LoginPages, ThePhoneSignInShowsTheCardButKeepsItsLabel)
{
    open(en(), firstUseLink(), false);
    auto *screen = page<LoginScreen>();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->form()->firstUseCard());
    // The phone keeps the plain label even with the card shown, where the desktop changes it to
    // mention the fingerprint.
    EXPECT_EQ(screen->mainButton()->text(), "Sign in");
    fill(screen->form(), QStringLiteral("101"), QStringLiteral("app-password"));
    screen->mainButton()->click();
    EXPECT_EQ(screen->mainButton()->text(), "Signing in...");
    EXPECT_FALSE(screen->form()->changeButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/history"; }, 10s));
    // The sign-in itself is the same as on the desktop: one request to the same path, then
    // /history.
    EXPECT_EQ(pbx.server().requestsTo(loginPath).size(), 1);
    EXPECT_TRUE(system->registrations.isEmpty()) << "the phone has no open-at-login choice";
}
