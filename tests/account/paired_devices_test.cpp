/*
 * Tests the paired devices list, the trust summary drawn from it, the texts shown for limited
 * devices and failed actions, and the actions themselves. The first tests are tables over plain
 * functions. The PairedDevicesTest ones run a whole app against a fake PBX: they set the fake's
 * devices, watch the summary so that the list is read, then act and compare the message, the state
 * and the recorded requests. The fake's routes and request log last for the whole test, so the
 * order of steps matters.
 */
#include "features/account/paired_devices.h"
#include "features/account/this_device.h"
#include "features/auth/auth_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "platform/api/api_exception.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const AppLocalizations &en()
{
    return lookupAppLocalizations(u"en");
}

// The id doubles as the name, and the fields not set here keep their defaults.
PairedDevice device(const QString &id, bool current, ContentAccess access)
{
    PairedDevice d;
    d.id = id;
    d.name = id;
    d.current = current;
    d.contentAccess = access;
    return d;
}

QStringList ids(const QList<PairedDevice> &devices)
{
    QStringList out;
    for (const PairedDevice &d : devices)
        out << d.id;
    return out;
}

constexpr auto full = ContentAccess::full;
constexpr auto limited = ContentAccess::limited;

} // namespace

TEST(ContentTrust, SelfAndPendingFromTheSignInStateAndTheList)
{
    struct Case
    {
        const char *what;
        std::optional<PairedDevice> signedIn;
        // No value means that the list is not known yet; an empty list is a known one.
        std::optional<QList<PairedDevice>> list;
        std::optional<QString> self;
        QStringList pending;
        bool limited;
        bool canManage;
    };
    // A full device stands between the two limited ones, so the expected "a", "c" shows both the
    // filter and the kept order.
    const QList<PairedDevice> mixed{device("me", true, full), device("a", false, limited),
                                    device("b", false, full), device("c", false, limited)};
    // Once a list is known, self is its current entry; before that, it is the sign-in record.
    // Limited devices are pending only while self has full access. With the mixed list, "me" is
    // full, so "a" and "c" wait and "b" does not. In the last row "second" replaces "first" as
    // self and is limited, so "a" is not pending and others cannot be managed.
    const Case cases[] = {
        {"signed out", std::nullopt, std::nullopt, std::nullopt, {}, false, false},
        {"signed out, list known",
         std::nullopt,
         QList<PairedDevice>{},
         std::nullopt,
         {},
         false,
         false},
        {"no list yet: no pending", device("me", true, full), std::nullopt, "me", {}, false, true},
        {"full: limited others pending in list order", device("me", true, full), mixed, "me",
         QStringList{"a", "c"}, false, true},
        {"the list wins over a limited sign-in record", device("me", true, limited), mixed, "me",
         QStringList{"a", "c"}, false, true},
        {"this device limited: nothing pending",
         device("me", true, full),
         QList<PairedDevice>{device("me", true, limited), device("a", false, limited)},
         "me",
         {},
         true,
         false},
        {"two current entries: the later one is self",
         std::nullopt,
         QList<PairedDevice>{device("first", true, full), device("a", false, limited),
                             device("second", true, limited)},
         "second",
         {},
         true,
         false},
    };
    for (const Case &c : cases) {
        const ContentTrust trust = contentTrustOf(c.signedIn, c.list);
        EXPECT_EQ(trust.self ? std::optional<QString>(trust.self->id) : std::nullopt, c.self)
            << c.what;
        // Compared by id and in order, so a changed sequence fails as well.
        EXPECT_EQ(ids(trust.pending), c.pending) << c.what;
        EXPECT_EQ(trust.limited(), c.limited) << c.what;
        EXPECT_EQ(trust.canManageOthers(), c.canManage) << c.what;
    }
}

TEST(ContentLimitCopy, WordingByConfirmationAndNames)
{
    // The flag picks the device wording; false, used at the end of this test, gives the phone's.
    const DeviceCopy copy(en(), true);
    struct Case
    {
        std::optional<ContentConfirmation> confirmation;
        QStringList names;
        QString body;
        bool warning;
    };
    // The body depends on the confirmation and on the number of names: none, one, or several
    // joined with commas. Names are ignored when the confirmation is missing or is the portal.
    // With no names, phoneOrPortal falls back to the general notice, while phone has an unnamed
    // text of its own.
    const Case cases[] = {
        {std::nullopt, {"Pixel"}, copy.contentLimitedNoticeBody(), false},
        {ContentConfirmation::phoneOrPortal, {}, copy.contentLimitedNoticeBody(), false},
        {ContentConfirmation::phoneOrPortal, {"Pixel"}, copy.contentConfirmBothOne("Pixel"), false},
        {ContentConfirmation::phoneOrPortal,
         {"Pixel", "iPhone"},
         copy.contentConfirmBothMany("Pixel, iPhone"),
         false},
        {ContentConfirmation::phone, {}, copy.contentConfirmPhoneUnnamed(), false},
        {ContentConfirmation::phone, {"Pixel"}, copy.contentConfirmPhoneOne("Pixel"), false},
        {ContentConfirmation::phone,
         {"Pixel", "iPhone", "Desk"},
         copy.contentConfirmPhoneMany("Pixel, iPhone, Desk"),
         false},
        {ContentConfirmation::portal, {"Pixel"}, copy.contentConfirmPortal(), false},
    };
    for (const Case &c : cases) {
        PairedDevice self = device("me", true, limited);
        self.contentConfirmation = c.confirmation;
        self.confirmingPhones = c.names;
        const ContentLimitCopy dated =
            contentLimitCopy(copy, self, QStringLiteral("March 5, 14:30"));
        // The title depends only on whether a date is given, so it is the same check for all rows.
        // The date arrives as finished text and is inserted as it is.
        EXPECT_EQ(dated.title, copy.contentLimitedNotice("March 5, 14:30"));
        EXPECT_EQ(dated.body, c.body);
        EXPECT_EQ(dated.warning, c.warning);
        EXPECT_EQ(contentLimitCopy(copy, self, std::nullopt).title,
                  copy.contentLimitedNoticeUndated());
    }

    // Nobody can confirm it yet: its own title, and the only warning look.
    PairedDevice nobody = device("me", true, limited);
    nobody.contentConfirmation = ContentConfirmation::none;
    EXPECT_EQ(contentLimitCopy(copy, nobody, QStringLiteral("March 5, 14:30")),
              (ContentLimitCopy{copy.contentConfirmNoneTitle(),
                                copy.contentConfirmNoneBody("March 5, 14:30"), true}));
    // A missing date changes the body here, since the title of this case carries none.
    EXPECT_EQ(contentLimitCopy(copy, nobody, std::nullopt).body,
              copy.contentConfirmNoneBodyUndated());
    // The phone wording comes from the copy it is given.
    EXPECT_EQ(contentLimitCopy(DeviceCopy(en(), false), nobody, std::nullopt).title,
              QStringLiteral("Older conversations, files and voice messages are hidden on this "
                             "phone."));
}

TEST(DeviceTrustErrorMessage, CodesComparedInUpperCase)
{
    const DeviceCopy copy = en().onDevice();
    struct Case
    {
        ApiException error;
        QString text;
    };
    // Each device code appears in two spellings that must give the same text. The last two rows
    // hold general failures, which get the common texts for an unreachable PBX and for an unusable
    // answer.
    const Case cases[] = {
        {ApiException(403, "MOBILE_DEVICE_CONFIRMATION_FORBIDDEN", "No."),
         copy.deviceTrustForbidden()},
        {ApiException(403, "mobile_device_confirmation_forbidden", "No."),
         copy.deviceTrustForbidden()},
        {ApiException(404, "mobile_device_not_found", "Gone."), en().deviceNotFound()},
        {ApiException(404, "Mobile_Device_Not_Found", "Gone."), en().deviceNotFound()},
        {ApiException::unavailable(), en().apiPbxUnreachable()},
        {ApiException::responseInvalid(500), en().apiSomethingWentWrong()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(deviceTrustErrorMessage(en(), c.error), c.text) << c.error.code().toStdString();
}

class PairedDevicesTest : public ::testing::Test
{
protected:
    SignedInApp app;

    // Counts all reads since the fake started, so a test compares it with zero or with an earlier
    // count.
    int devicesReads()
    {
        return int(app.pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/devices")).size());
    }
    // Watches the device list as a view would and waits for its first value.
    AsyncValue<QList<PairedDevice>> watchedList()
    {
        // The summary is watched, not the list itself. A failed read also ends the loading, so the
        // caller has to check the returned state for a value or an error.
        app.container->watch(&watcher, contentTrustProvider, [](const ContentTrust &) {});
        auto *list = app.container->read(pairedDevicesProvider);
        EXPECT_TRUE(waitUntil([&] { return !list->state().loading; }));
        return list->state();
    }
    // Replaces the fake's whole list. The app learns of it only through its next read, so this
    // comes before watchedList.
    void setDevices(std::initializer_list<DeviceJson> devices)
    {
        QJsonArray array;
        for (const DeviceJson &d : devices)
            array.append(d.json());
        app.pbx.devices = array;
    }

    // The object the watch is tied to; declared after app, it is destroyed before it.
    QObject watcher;
};

TEST_F(PairedDevicesTest, SignedOutGivesAnEmptyListWithoutAsking)
{
    // Waits for the start to settle, or the checks could run before the sign-in state is decided.
    ASSERT_TRUE(waitUntil([&] { return app.auth()->state().kind == AuthKind::signedOut; }, 10s));
    const AsyncValue<QList<PairedDevice>> list = watchedList();
    // Signed out counts as a known, empty list, not as a missing value.
    EXPECT_EQ(list.value, QList<PairedDevice>{});
    EXPECT_FALSE(list.hasError());
    EXPECT_EQ(devicesReads(), 0);
    EXPECT_EQ(app.container->read(contentTrustProvider), ContentTrust{});
}

TEST_F(PairedDevicesTest, TrustFollowsTheListAndKeepsItThroughAFailedRead)
{
    app.signIn();
    // One current device, one limited and one not marked limited, so only "p1" may be pending.
    setDevices({DeviceJson("dev-1", "Test desk").on("macos").current(),
                DeviceJson("p1", "Pixel").limited(), DeviceJson("p2", "Old phone")});
    ASSERT_TRUE(watchedList().value.has_value());
    EXPECT_EQ(ids(app.container->read(contentTrustProvider).pending), QStringList{"p1"});

    // A read that fails keeps the last list for the trust summary and reports the failure.
    app.pbx.server().route("GET", "/api/v1/mobile/devices",
                           [](const HttpRequest &) { return HttpResponse::json(500, "oops"); });
    refreshFuture(*app.container, pairedDevicesProvider);
    auto *list = app.container->read(pairedDevicesProvider);
    // Checked before waiting, while the second read is still under way.
    EXPECT_TRUE(list->state().loading);
    EXPECT_EQ(list->state().value->size(), 3); // kept while it is read again
    ASSERT_TRUE(waitUntil([&] { return !list->state().loading; }));
    // An error and the old value exist side by side, so an error does not mean that there is no
    // list.
    EXPECT_TRUE(list->state().hasError());
    EXPECT_EQ(ids(app.container->read(contentTrustProvider).pending), QStringList{"p1"});
}

TEST_F(PairedDevicesTest, ConfirmAndDisconnectTellTheOutcomeAndReadTheListAgain)
{
    app.signIn();
    // A slash, a space, a question mark and a hash would each break the request path if sent
    // unencoded.
    setDevices({DeviceJson("dev-1", "Test desk").on("macos").current(),
                DeviceJson("phone/1 ?#", "Pixel").limited()});
    watchedList();
    PairedDevice pixel = device("phone/1 ?#", false, limited);
    // The success message names the device, so the helper's default of using the id as the name is
    // replaced.
    pixel.name = QStringLiteral("Pixel");

    // Replaces the answer to one action for whatever device id stands in the path. The route stays
    // in place for the later steps.
    const auto fail = [&](const char *action, HttpResponse response) {
        app.pbx.server().route("POST", QStringLiteral("/api/v1/mobile/devices/*/") + action,
                               [response](const HttpRequest &) { return response; });
    };
    struct Step
    {
        DeviceAction action;
        std::function<void()> arrange;
        QString message;
    };
    // The first step must come before any fail call for confirm: it needs the fake's own route,
    // which really changes the device. The rows then cover a forbidden confirmation, an unknown
    // device given in lower case, a bare 500 and a closed connection, each with its own text.
    const Step steps[] = {
        {DeviceAction::confirm, [] {}, en().deviceConfirmed("Pixel")},
        {DeviceAction::confirm,
         [&] {
             fail("confirm",
                  HttpResponse::error(403, "MOBILE_DEVICE_CONFIRMATION_FORBIDDEN", "No"));
         },
         en().onDevice().deviceTrustForbidden()},
        {DeviceAction::revoke,
         [&] { fail("revoke", HttpResponse::error(404, "mobile_device_not_found", "Gone")); },
         en().deviceNotFound()},
        {DeviceAction::revoke, [&] { fail("revoke", HttpResponse::json(500, "")); },
         en().apiSomethingWentWrong()},
        {DeviceAction::confirm,
         [&] { fail("confirm", HttpResponse::ofMode(HttpResponse::Mode::close)); },
         en().apiPbxUnreachable()},
    };
    for (const Step &step : steps) {
        step.arrange();
        auto *list = app.container->read(pairedDevicesProvider);
        // The read started by the previous step has to end first, so that the count taken next is
        // a steady base.
        ASSERT_TRUE(waitUntil([&] { return !list->state().loading; }));
        const int before = devicesReads();
        const std::optional<QString> message =
            runSync(runDeviceAction(*app.container, step.action, pixel, en()));
        EXPECT_EQ(message, step.message);
        // The list is read once more, after success and after a refusal alike.
        EXPECT_TRUE(waitUntil([&] { return devicesReads() == before + 1; }))
            << step.message.toStdString();
    }
    // The id travels as one percent-encoded path segment.
    EXPECT_FALSE(
        app.pbx.server()
            .requestsTo(QStringLiteral("/api/v1/mobile/devices/phone%2F1%20%3F%23/confirm"))
            .isEmpty());
    // Entry 1 is the Pixel. The first step made it full, and the refused confirmations afterwards
    // did not change that.
    EXPECT_EQ(app.pbx.devices.at(1).toObject().value("contentAccess").toString(), "full");
}

TEST_F(PairedDevicesTest, WithoutASignedInClientNothingIsSent)
{
    ASSERT_TRUE(waitUntil([&] { return app.auth()->state().kind == AuthKind::signedOut; }, 10s));
    const auto message = runSync(
        runDeviceAction(*app.container, DeviceAction::revoke, device("p1", false, limited), en()));
    // No client gives no message at all, rather than an error text, and neither the action nor a
    // list read is sent.
    EXPECT_EQ(message, std::nullopt);
    EXPECT_TRUE(app.pbx.server().requests().isEmpty());
}

TEST_F(PairedDevicesTest, DisconnectingThisDeviceSignsOutWithoutTheSessionEndedNotice)
{
    app.signIn();
    // The disconnect needs the PBX: while it is down the session stays, so the same call can be
    // made again below.
    app.pbx.down = true;
    EXPECT_EQ(runSync(disconnectThisDevice(*app.container)), DisconnectOutcome::refused);
    EXPECT_EQ(app.auth()->state().kind, AuthKind::signedIn);
    EXPECT_EQ(*app.wipes, 1); // the sign-in's own wipe only

    app.pbx.down = false;
    EXPECT_EQ(runSync(disconnectThisDevice(*app.container)), DisconnectOutcome::disconnected);
    // Comparing the whole state, not just its kind, also pins the false, the sign-out without the
    // notice.
    EXPECT_EQ(app.auth()->state(), AuthState::signedOut(false));
    // The stored token, the session on the PBX and the local data must all go together.
    EXPECT_FALSE(app.storage->values.contains(QStringLiteral("halvestra.session.access_token")));
    EXPECT_TRUE(app.pbx.sessions.isEmpty());
    // One wipe from the sign-in and one from this disconnect; the refused attempt added none.
    EXPECT_EQ(*app.wipes, 2);
    EXPECT_EQ(runSync(disconnectThisDevice(*app.container)), DisconnectOutcome::notSignedIn);
}
