// The keypad and the dialer: key sizes, whose number it is, the company-number hint, the call
// button and the long presses.
#include "call_screens_fixture.h"

#include "app/screens/call/call_screen.h"
#include "app/screens/call/dialer_button.h"
#include "app/screens/call/dialer_screen.h"
#include "app/screens/call/keypad.h"
#include "features/contacts/directory_lists.h"
#include "runtime/async/unawaited.h"

#include <QSignalSpy>

using namespace halvestra;

namespace {

TeamMember colleague(const QString &name, const QString &number, bool self = false)
{
    TeamMember m;
    m.displayName = name;
    m.primaryNumber = number;
    m.self = self;
    return m;
}

ClientContact client(const QString &name, const QString &number)
{
    ClientContact c;
    c.displayName = name;
    c.phoneNumber = number;
    return c;
}

// Holds the button down until its long press has fired, then lets go.
void longPress(QAbstractButton *button, const std::function<bool()> &fired)
{
    // The press is sent without its release, so the button stays down while waitUntil polls. The
    // check is an EXPECT, not an ASSERT: if the long press never fires, the release still runs.
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_TRUE(waitUntil(fired));
    QTest::mouseRelease(button, Qt::LeftButton);
}

} // namespace

// The expected sizes are what three keys and two gaps of 28 leave in the width, rounded down, then
// held between 52 and maxKey: 260 gives (260 - 56) / 3 = 68, 247 gives 63, and 280 would give 74
// but stops at 64. The floor wins over the cap, so 100 with a cap of 40 still gives 52.
TEST(Keypad, KeySizeFollowsTheWidth)
{
    struct Case
    {
        int width;
        int maxKey;
        int size;
        int gap;
    };
    for (const Case &c : QList<Case>{{280, 64, 64, 28},
                                     {200, 64, 52, 20},
                                     {260, 72, 68, 28},
                                     {247, 72, 63, 20},
                                     {1000, 72, 72, 28},
                                     {100, 40, 52, 20}}) {
        EXPECT_EQ(Keypad::keySizeFor(c.width, c.maxKey), c.size) << c.width << " " << c.maxKey;
        // In these cases the gap is 28 from a key of 64 up and 20 below that. It is asked for with
        // the expected size, so a wrong size above does not also fail this check.
        EXPECT_EQ(Keypad::keyGapFor(c.size), c.gap) << c.size;
    }
}

// The height caps the key: 600 allows 72, 514 allows 64, and 400 already meets the floor of 52,
// which also holds for a height of 0.
TEST(Keypad, DialerKeySizeFollowsTheHeight)
{
    for (const auto &[height, size] :
         QList<std::pair<int, int>>{{600, 72}, {400, 52}, {514, 64}, {0, 52}}) {
        EXPECT_EQ(DialerScreen::maxKeyFor(height), size) << height;
    }
}

// The hint needs seven digits. +*#123456 is nine characters long but has six digits, and +48 600
// is seven characters with five digits, so neither shows it.
TEST(Keypad, CompanyNumberHintCountsDigitsOnly)
{
    for (const auto &[number, hint] : QList<std::pair<QString, bool>>{{"123456", false},
                                                                      {"1234567", true},
                                                                      {"+*#123456", false},
                                                                      {"+48 600", false},
                                                                      {"", false}}) {
        EXPECT_EQ(DialerScreen::showsCompanyNumber(number), hint) << number.toStdString();
    }
}

// Both numbers are reduced to their digits and must then be equal in full; no country code is
// added or dropped. A colleague comes back as the bare name, a client with a translated suffix.
TEST(Keypad, MatchOfPrefersColleaguesAndComparesWholeDigits)
{
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    const AppLocalizations &pl = lookupAppLocalizations(u"pl");
    // The two lists share numbers: 600100200 belongs to Ola and to Anna, which tests the order,
    // and 101 to the user and to a client, which tests that the own entry is passed over without
    // ending the search.
    const QList<TeamMember> team{colleague("Me Myself", "101", true),
                                 colleague("Ola Kowalska", "600-100-200"),
                                 colleague("Piotr Zieliński", "+48 22 100 10 03")};
    const QList<ClientContact> clients{client("Anna Lis", "600 100 200"),
                                       client("Jan Kos", "(22) 555 01 01"),
                                       client("Own Number Client", "101")};
    struct Case
    {
        QString number;
        std::optional<QString> match;
    };
    for (const Case &c : QList<Case>{
             {"600100200", "Ola Kowalska"},        // colleague before the client
             {"+48221001003", "Piotr Zieliński"},  // a leading + is just a non-digit
             {"221001003", std::nullopt},          // no country code on the typed side
             {"48 22 555 01 01", std::nullopt},    // nor one more on the typed side
             {"225550101", "Jan Kos, client"},     // the client's brackets are ignored
             {"101", "Own Number Client, client"}, // the user's own entry never matches
             {"60010020", std::nullopt},           // whole numbers only
             {"*#+", std::nullopt},
         }) {
        EXPECT_EQ(DialerScreen::matchOf(en, c.number, team, clients), c.match)
            << c.number.toStdString();
    }
    // The suffix follows the localization passed in: the same number gives client in English and
    // klient in Polish.
    EXPECT_EQ(DialerScreen::matchOf(pl, "225550101", team, clients),
              QStringLiteral("Jan Kos, klient"));
    EXPECT_EQ(DialerScreen::matchOf(en, "600100200", {}, clients),
              QStringLiteral("Anna Lis, client"));
}

TEST_F(CallScreensTest, DialerTypesDeletesAndShowsWhoseNumberItIs)
{
    QJsonArray team = defaultTeam();
    makeApp(false, team);
    // makeApp creates the directory and signs in, so the client is added only afterwards; the
    // refresh makes the provider load the list again with her in it.
    directory->contacts = {FakePbxDirectory::client("c-1", "Anna Lis", "600 100 200")};
    refreshFuture(container(), clientContactsProvider);
    setPhone(PhoneState::withoutCall(PhoneStatus::ready));
    DialerScreen *dialer =
        open<DialerScreen>([&](QWidget *w) { return new DialerScreen(container(), w); });
    EXPECT_EQ(named<PbxText>("dialer-number")->text(), QStringLiteral("Enter a number"));
    EXPECT_FALSE(dialer->callButton()->isEnabled());
    EXPECT_FALSE(dialer->deleteButton()->isVisible());

    for (const QString key : {"6", "0", "0", "1", "0", "0", "2", "0", "0"})
        dialer->keypad()->key(key)->click();
    EXPECT_EQ(dialer->number(), QStringLiteral("600100200"));
    EXPECT_EQ(named<PbxText>("dialer-number")->text(), QStringLiteral("600 100 200"));
    // The client list loads asynchronously, so the match may come later than the last key.
    ASSERT_TRUE(waitUntil([&] { return named<PbxText>("dialer-match") != nullptr; }));
    EXPECT_EQ(named<PbxText>("dialer-match")->text(), QStringLiteral("Anna Lis, client"));
    EXPECT_NE(named("dialer-company-number"), nullptr);
    EXPECT_TRUE(dialer->callButton()->isEnabled());
    shoot("dialer");

    dialer->deleteButton()->click();
    EXPECT_EQ(dialer->number(), QStringLiteral("60010020"));
    EXPECT_EQ(named("dialer-match"), nullptr);
    dialer->keypad()->key("#")->click();
    dialer->deleteButton()->click();
    EXPECT_EQ(dialer->number(), QStringLiteral("60010020")); // "#" went like any character

    longPress(dialer->deleteButton(), [&] { return dialer->number().isEmpty(); });
    settle();
    EXPECT_FALSE(dialer->deleteButton()->isVisible());
    EXPECT_FALSE(dialer->callButton()->isEnabled());

    longPress(dialer->keypad()->key("0"), [&] { return !dialer->number().isEmpty(); });
    EXPECT_EQ(dialer->number(), QStringLiteral("+")); // the hold is no tap: no "0" after it
}

TEST_F(CallScreensTest, DialerCallButtonFollowsThePhone)
{
    makeApp();
    setPhone(PhoneState::withoutCall(PhoneStatus::idle));
    DialerScreen *dialer =
        open<DialerScreen>([&](QWidget *w) { return new DialerScreen(container(), w); });
    // An empty number keeps the button disabled even when the phone is ready, so one digit is
    // typed before the states are tried.
    dialer->keypad()->key("5")->click();
    for (const auto &[status, enabled] :
         QList<std::pair<PhoneStatus, bool>>{{PhoneStatus::idle, false},
                                             {PhoneStatus::ready, true},
                                             {PhoneStatus::connecting, true},
                                             {PhoneStatus::calling, false},
                                             {PhoneStatus::inCall, false},
                                             {PhoneStatus::incoming, false},
                                             {PhoneStatus::error, false}}) {
        // One open dialer goes through all the states, with no event loop turn before the check,
        // so the button has to follow each change at once.
        setPhone(PhoneState::withoutCall(status));
        EXPECT_EQ(dialer->callButton()->isEnabled(), enabled) << toWire(status).toStdString();
    }
}

TEST_F(CallScreensTest, DialerPlacesTheTypedNumberAndKeepsIt)
{
    makeApp(true);
    // The engine's start is waited for first, so that the registration is reported to a phone that
    // has started it.
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 1; }));
    engine->sendRegistered();
    DialerScreen *dialer =
        open<DialerScreen>([&](QWidget *w) { return new DialerScreen(container(), w); });
    for (const QString key : {"2", "0", "2"})
        dialer->keypad()->key(key)->click();
    dialer->callButton()->click();
    ASSERT_TRUE(waitUntil([&] { return engine->dials.size() == 1; }));
    EXPECT_EQ(engine->dials.first().number, QStringLiteral("202"));
    EXPECT_EQ(dialer->number(), QStringLiteral("202"));
}

TEST_F(CallScreensTest, OnBrandKeypadSendsTapsOnlyAndKeepsTheDigits)
{
    makeApp(true);
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 1; }));
    engine->sendRegistered();
    engine->sendCallStarted(
        {QStringLiteral("in1"), true, QStringLiteral("Bartek"), QStringLiteral("202")},
        QStringLiteral("sip-in1"));
    // The answer is left running: the confirmation that follows it is sent by the test itself,
    // once the engine has been asked to answer.
    auto answering = phone()->answer();
    unawaited(std::move(answering), ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] { return engine->answered.size() == 1; }));
    engine->sendCallConfirmed(QStringLiteral("in1"));

    open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); });
    action("Keypad")->click();
    auto *keypad = window->findChild<Keypad *>();
    ASSERT_NE(keypad, nullptr);
    for (const QString key : {"1", "5", "#"})
        keypad->key(key)->click();
    // Held long enough to count as a long press: the in-call keypad sends nothing for it.
    QSignalSpy held(keypad->key("0"), &KeypadKey::longPressed);
    // The hold must leave no trace in the sent digits, so the wait is on the signal instead.
    longPress(keypad->key("0"), [&] { return held.count() == 1; });
    EXPECT_EQ(named<PbxText>("call-sent-digits")->text(), QStringLiteral("15#"));
    buttonNamed("Hide keypad")->click();
    settle();
    EXPECT_EQ(named("call-sent-digits"), nullptr);
    action("Keypad")->click();
    settle();
    // The keypad is looked up afresh, as reopening it may have made a new widget; the sent digits
    // must outlive the hiding either way.
    window->findChild<Keypad *>()->key("2")->click();
    EXPECT_EQ(named<PbxText>("call-sent-digits")->text(), QStringLiteral("15#2"));
    // Each tap goes out on its own, so the engine has four entries and none for the held 0.
    QStringList sent;
    for (const auto &[callId, digits] : engine->dtmf)
        sent.append(digits);
    EXPECT_EQ(sent, (QStringList{"1", "5", "#", "2"}));
}
