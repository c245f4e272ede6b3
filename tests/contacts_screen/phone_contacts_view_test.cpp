/*
 * Covers the phone's own address book as a view of the contacts screen, from asking for access to
 * placing a call. A fake gateway plays the address book: tests set its access and contacts, and
 * read back what the view asked of it. A call starts from a contact's button; the number is
 * reduced, the user chooses if several remain, and the PBX decides how it is dialled. The last
 * step ends in a recorded call, a snack, or an offer to open the contact card.
 */
#include "contacts_screen_fixture.h"

#include "app/screens/contacts/phone_contacts_intro.h"
#include "app/screens/contacts/phone_contacts_list.h"
#include "app/screens/contacts/phone_contacts_view.h"
#include "design/empty_state_view.h"
#include "design/notice.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_list_row.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_snack.h"
#include "features/contacts/device_contacts.h"
#include "platform/foreground/app_foreground.h"

#include "support/running_system.h"

#include <QCoroFuture>
#include <QJsonObject>
#include <QPromise>

using namespace halvestra;

namespace {

// The phone's address book as the view sees it, answering from the test.
class FakeGateway final : public DeviceContactsGateway
{
public:
    DeviceContactsAccess access = DeviceContactsAccess::notAsked;
    // What access turns into once request() has been answered.
    DeviceContactsAccess afterPrompt = DeviceContactsAccess::allowed;
    // When set, request() stays suspended until the test finishes prompt, which gives it time to
    // look at the view while the question is open. Otherwise the answer comes at once.
    bool holdPrompt = false;
    bool failCard = false;
    QList<DeviceContact> contacts;
    QStringList shown;
    int settingsOpened = 0;
    int loads = 0;
    QPromise<void> prompt; // the system prompt, answered by finishing it

    QCoro::Task<DeviceContactsAccess> check() override { co_return access; }
    QCoro::Task<DeviceContactsAccess> request() override
    {
        QFuture<void> answered = prompt.future();
        if (holdPrompt)
            co_await answered;
        // Changed only after the prompt is answered, so a check() made in the meantime still
        // reports the old access.
        access = afterPrompt;
        co_return access;
    }
    QCoro::Task<QList<DeviceContact>> load() override
    {
        ++loads;
        co_return contacts;
    }
    QCoro::Task<void> showContact(QString id) override
    {
        // Noted before the possible throw, so attempts that fail are counted in shown as well.
        shown << id;
        if (failCard)
            throw std::runtime_error("no card");
        co_return;
    }
    QCoro::Task<void> openSettings() override
    {
        ++settingsOpened;
        co_return;
    }
};

DevicePhone mobile(const QString &number)
{
    return {number, DevicePhoneKind::mobile, std::nullopt};
}

} // namespace

class PhoneContactsTest : public ContactsScreenTest
{
protected:
    // Held by the fixture and shared with the app, so its settings and counters survive a second
    // makeApp().
    std::shared_ptr<FakeGateway> gateway = std::make_shared<FakeGateway>();
    RunningSystem system{"android"};

    // Stands in for the base SetUp and does not call it, because the platform and the gateway
    // override must be in place when the app is made.
    void SetUp() override
    {
        loadPbxFonts();
        os = AppOs::android;
        makeApp({deviceContactsGatewayProvider.overrideWith(
            [this](Ref &) -> std::shared_ptr<DeviceContactsGateway> { return gateway; })});
        // Both numbers of Ola reduce to +48601234567 and count as one choice. Piotr has two
        // different numbers, the second with a label of its own. "*100#" cannot be dialled, so
        // Service does not appear and the list has three rows for four contacts.
        gateway->contacts = {
            {"c-1", "Ola Nowak", {mobile("+48 601 23 45 67"), mobile("0048 601-23-45-67")}},
            {"c-2",
             "Piotr",
             {{"22 555 01 01", DevicePhoneKind::work, std::nullopt},
              {"601 999 888", DevicePhoneKind::other, QString("Office")}}},
            {"c-3", "Police", {mobile("112")}},
            {"c-4", "Service", {mobile("*100#")}},
        };
    }

    PhoneContactsView *openPhone()
    {
        open();
        screen->showView(ContactsScreen::View::phone);
        return window->findChild<PhoneContactsView *>();
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (auto *row : visible<PbxListRow>())
            names << row->accessibleName();
        return names;
    }
    QStringList banners() const
    {
        QStringList texts;
        for (auto *banner : visible<PbxInfoBanner>())
            texts << banner->accessibleName();
        return texts;
    }
    // Null while no sheet is open, which is how a test shows that no question was asked.
    PbxOverlayRoute *sheet() const { return PbxOverlayLayer::of(window.get())->topRoute(); }
    // The newest snack, as earlier ones may still be children of the window.
    QString snack() const
    {
        const auto snacks = window->findChildren<PbxSnack *>();
        return snacks.isEmpty() ? QString() : snacks.last()->text();
    }
};

TEST_F(PhoneContactsTest, AccessStepsFromFirstUseToTheList)
{
    gateway->holdPrompt = true;
    app->signIn();
    PhoneContactsView *view = openPhone();
    // Opening the view only checks the access. The system prompt waits until the user presses the
    // button.
    ASSERT_TRUE(waitUntil([&] { return view->access() == DeviceContactsAccess::notAsked; }));
    EXPECT_TRUE(visible<Notice>().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return buttonNamed("Show contacts") != nullptr; }));
    PbxButton *show = buttonNamed("Show contacts");
    shoot("phone_intro_en");
    show->click();
    ASSERT_TRUE(waitUntil([&] { return view->asking(); }));
    // Disabled while the prompt is open, so a second press cannot ask again.
    EXPECT_FALSE(buttonNamed("Show contacts")->isEnabled());
    gateway->prompt.finish();
    ASSERT_TRUE(waitUntil([&] { return rowNames().size() == 3; }));
    // A contact with one distinct number shows its kind and the number, regrouped from "+48 601 23
    // 45 67" to "+48 601 234 567". With more than one, only their count is shown.
    EXPECT_EQ(rowNames(), (QStringList{"Ola Nowak, Mobile, +48 601 234 567", "Piotr, 2 numbers",
                                       "Police, Mobile, 112"}))
        << rowNames().join('\n').toStdString();
    shoot("phone_list_en");
}

TEST_F(PhoneContactsTest, RefusedAndBlockedAccess)
{
    gateway->access = DeviceContactsAccess::denied;
    app->signIn();
    PhoneContactsView *view = openPhone();
    ASSERT_TRUE(waitUntil([&] { return !visible<Notice>().isEmpty(); }));
    EXPECT_EQ(visible<Notice>().first()->accessibleName(), "Access to contacts was not granted.");
    // After a refusal the app may ask again, so the button stays; blocked access below leads to
    // the settings instead.
    ASSERT_NE(buttonNamed("Show contacts"), nullptr);

    gateway->access = DeviceContactsAccess::blocked;
    auto *foreground = app->container->read(appForegroundProvider);
    // Access changes outside the app without any notice to it, so the view learns of it when the
    // app comes back to the foreground. Going through hidden first makes resumed a real change of
    // state.
    foreground->didChangeAppLifecycleState(AppLifecycleState::hidden);
    foreground->didChangeAppLifecycleState(AppLifecycleState::resumed);
    ASSERT_TRUE(waitUntil([&] { return view->access() == DeviceContactsAccess::blocked; }));
    EXPECT_EQ(visible<Notice>().first()->accessibleName(),
              "Access to contacts is turned off. Turn it on for Halvestra in the phone settings.");
    buttonNamed("Open Settings")->click();
    EXPECT_EQ(gateway->settingsOpened, 1);

    // Turned on in the settings: coming back shows the list and reads the contacts again.
    gateway->access = DeviceContactsAccess::allowed;
    const int loads = gateway->loads;
    foreground->didChangeAppLifecycleState(AppLifecycleState::hidden);
    foreground->didChangeAppLifecycleState(AppLifecycleState::resumed);
    ASSERT_TRUE(waitUntil([&] { return rowNames().size() == 3; }));
    // Greater and not an exact number, since it matters only that the contacts were read again.
    EXPECT_GT(gateway->loads, loads);
}

TEST_F(PhoneContactsTest, LimitedAccessAndEmptyBooks)
{
    gateway->access = DeviceContactsAccess::limited;
    // The only contact has no number that can be dialled, so the book counts as empty although it
    // has an entry.
    gateway->contacts = {{"c-4", "Service", {mobile("*100#")}}};
    app->signIn();
    openPhone();
    // Limited access needs both sentences: one tells that some contacts may be held back, the
    // other that none of the shared ones can be called.
    ASSERT_TRUE(waitUntil([&] { return banners().size() == 2; }))
        << banners().join('\n').toStdString();
    EXPECT_EQ(banners(), (QStringList{"You see only the contacts shared with the app. You can "
                                      "change this in the phone settings.",
                                      "This phone has no contacts with a number that can be "
                                      "called."}));
    buttonNamed("Open Settings")->click();
    EXPECT_EQ(gateway->settingsOpened, 1);

    gateway->access = DeviceContactsAccess::allowed;
    // A new app starts without the gateway override, so it is passed again. With full access the
    // same book leads to the empty state view in place of the two banners.
    makeApp({deviceContactsGatewayProvider.overrideWith(
        [this](Ref &) -> std::shared_ptr<DeviceContactsGateway> { return gateway; })});
    app->signIn();
    openPhone();
    ASSERT_TRUE(waitUntil([&] { return !visible<EmptyStateView>().isEmpty(); }));
}

TEST_F(PhoneContactsTest, QueriesWithDigitsAndSeparators)
{
    gateway->access = DeviceContactsAccess::allowed;
    app->signIn();
    openPhone();
    ASSERT_TRUE(waitUntil([&] { return rowNames().size() == 3 && banners().isEmpty(); }));
    // Separators are ignored on both sides: "601-23" finds "+48 601 23 45 67", while Piotr's "601
    // 999 888" does not match.
    type("601-23");
    ASSERT_TRUE(waitUntil([&] { return rowNames().size() == 1; }));
    EXPECT_TRUE(rowNames().first().startsWith("Ola Nowak"));
    // A query without digits is looked for in the name.
    type("pio");
    ASSERT_TRUE(waitUntil([&] { return rowNames().size() == 1; }));
    type("zzz");
    ASSERT_TRUE(waitUntil([&] { return banners() == QStringList{"No results."}; }));
    EXPECT_TRUE(rowNames().isEmpty());
}

TEST_F(PhoneContactsTest, OneChoiceDialsThePbxDialStringWithoutAPicker)
{
    gateway->access = DeviceContactsAccess::allowed;
    // The key is the reduced number, because that is what the app sends as the destination
    // whichever spelling the contact has.
    directory->dialAnswers.insert("+48601234567",
                                  {{"outcome", "pbx"}, {"dialString", "0048601234567"}});
    app->signIn();
    openPhone();
    ASSERT_TRUE(waitUntil([&] { return buttonNamed("Call Ola Nowak") != nullptr; }));
    // The button can be there before it is enabled, as the PBX must first say that outbound
    // calling is available.
    ASSERT_TRUE(waitUntil([&] { return buttonNamed("Call Ola Nowak")->isEnabled(); }));
    buttonNamed("Call Ola Nowak")->click();
    ASSERT_TRUE(waitUntil([&] { return !calls->calls.isEmpty(); }));
    // The phone dials the string from the PBX, with "00" in place of the plus, and not the number
    // it asked about.
    EXPECT_EQ(calls->calls, (QList<std::pair<QString, QString>>{{"0048601234567", "Ola Nowak"}}));
    const auto dials = app->pbx.server().requestsTo("/api/v1/mobile/outbound-calling/dial");
    ASSERT_EQ(dials.size(), 1);
    EXPECT_EQ(dials.first().json().toObject().value("destination").toString(), "+48601234567");
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(PhoneContactsTest, SeveralChoicesAskWhichOne)
{
    gateway->access = DeviceContactsAccess::allowed;
    // A refusal for the second number only, so the result also shows which choice was sent.
    directory->dialAnswers.insert("601999888", {{"outcome", "notAllowed"}});
    app->signIn();
    openPhone();
    ASSERT_TRUE(waitUntil(
        [&] { return buttonNamed("Call Piotr") && buttonNamed("Call Piotr")->isEnabled(); }));
    buttonNamed("Call Piotr")->click();
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    QWidget *office = nullptr;
    // The choice carries the contact's own label "Office" and the number as written in the address
    // book.
    for (QWidget *w : sheet()->findChildren<QWidget *>())
        if (w->accessibleName() == "Office, 601 999 888")
            office = w;
    ASSERT_NE(office, nullptr);
    shoot("phone_choices_en");
    QTest::mouseClick(office, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), "The PBX does not allow calls from your number to this number.");
    // A refusal ends the attempt: no call is placed with the number itself instead.
    EXPECT_TRUE(calls->calls.isEmpty());
}

TEST_F(PhoneContactsTest, AnUnreachablePbxOffersTheHandsetFor112Only)
{
    gateway->access = DeviceContactsAccess::allowed;
    app->signIn();
    openPhone();
    // The button must be enabled before the connection is cut, because availability is read from
    // the PBX too and a failed read counts as not available.
    ASSERT_TRUE(waitUntil(
        [&] { return buttonNamed("Call Police") && buttonNamed("Call Police")->isEnabled(); }));
    app->pbx.down = true;
    buttonNamed("Call Police")->click();
    ASSERT_TRUE(waitUntil([&] { return buttonNamed("Open contact card") != nullptr; }));
    shoot("phone_handset_en");
    // An emergency number gets a way out when the PBX cannot decide: the card opens in the phone's
    // own contacts, from where the handset can dial it.
    buttonNamed("Open contact card")->click();
    ASSERT_TRUE(waitUntil([&] { return gateway->shown == QStringList{"c-3"}; }));
    EXPECT_TRUE(calls->calls.isEmpty());

    // Now the card fails as well, and the snack tells the user to dial by hand, so the emergency
    // call is not left without a next step.
    gateway->failCard = true;
    buttonNamed("Call Police")->click();
    ASSERT_TRUE(waitUntil([&] { return buttonNamed("Open contact card") != nullptr; }));
    buttonNamed("Open contact card")->click();
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), "Could not open the contact. Dial the number in the Phone app.");

    buttonNamed("Call Ola Nowak")->click();
    // For an ordinary number there is no handset offer, only the advice to try again. The wait
    // compares the text because the snack from the step before may still be there.
    ASSERT_TRUE(waitUntil([&] { return snack() == "Could not reach the PBX. Try again."; }));
}

TEST_F(PhoneContactsTest, WithoutOutboundCallingEveryCallButtonIsOff)
{
    gateway->access = DeviceContactsAccess::allowed;
    directory->outboundAvailable = false;
    app->signIn();
    openPhone();
    // The contacts stay listed; only calling them is switched off, and a banner explains why.
    ASSERT_TRUE(waitUntil([&] { return banners().size() == 1 && rowNames().size() == 3; }));
    EXPECT_TRUE(banners().first().startsWith("Calling customers is turned off"));
    // Police is among them: without outbound calling the button for 112 is disabled like the
    // others.
    for (const char *name : {"Call Ola Nowak", "Call Piotr", "Call Police"})
        EXPECT_FALSE(buttonNamed(name)->isEnabled()) << name;
}
