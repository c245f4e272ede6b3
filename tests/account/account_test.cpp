/*
 * Tests how the account models are read from JSON and written back, how a device name is cleaned,
 * and what the sign-in and account calls send to a fake PBX. The model tests work on literals
 * alone. The API tests run each call to its end, then check both the returned model or exception
 * and the request the fake recorded. Calls that need a session take the access token of an earlier
 * login and put it into a second client.
 */
#include "features/auth/account_api.h"
#include "features/auth/account_models.h"
#include "platform/api/api_client.h"
#include "platform/api/pbx_tls.h"
#include "runtime/format_exception.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/run_sync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Malformed text or a root that is not an object gives an empty object instead of an error, so a
// typo in a literal shows up later as missing keys.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Returns the message of the FormatException thrown by read, or a marker text when nothing is
// thrown, so that a missing throw fails the comparison. Other exception types pass through to the
// test.
QString formatErrorOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const FormatException &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// A limited device with deliberately uneven input: a time with an offset, a contentFrom that is no
// date, an unaccepted pairedBy, and phone names that are padded, empty or not text. Tests parse a
// fresh copy and replace single keys.
const char *limitedDevice = R"({"id":"d1","name":"Desk","platform":"windows","appVersion":"1.2.0",
    "lastSeenAt":"2026-03-01T10:20:30.123+01:00","current":false,"contentAccess":"limited",
    "contentFrom":"not a date","contentConfirmation":"phone",
    "confirmingPhones":["  Pixel  ","",7,"iPhone"],"pairedBy":"portal"})";

} // namespace

TEST(AccountModels, EnumerationsParseStrictlyOrLeniently)
{
    // The wire word is "break" while the enumerator is onBreak, so reading, writing and the debug
    // name are pinned separately.
    EXPECT_EQ(parseEmployeeAvailability(QStringLiteral("break")), EmployeeAvailability::onBreak);
    EXPECT_EQ(toWire(EmployeeAvailability::onBreak), QStringLiteral("break"));
    EXPECT_EQ(debugName(EmployeeAvailability::onBreak),
              QStringLiteral("EmployeeAvailability.onBreak"));
    // Availability and platform are strict: an unknown word throws, and the message repeats it.
    EXPECT_EQ(formatErrorOf([] { parseEmployeeAvailability(QStringLiteral("on_break")); }),
              QStringLiteral("Unknown availability: on_break"));
    EXPECT_EQ(formatErrorOf([] { parseDevicePlatform(QStringLiteral("linux")); }),
              QStringLiteral("Unknown platform: linux"));
    // Content access is lenient: a word in the wrong case and a JSON null both read as full.
    // Confirmation and pairing origin give no value for an unknown word.
    EXPECT_EQ(parseContentAccess(QStringLiteral("LIMITED")), ContentAccess::full);
    EXPECT_EQ(parseContentAccess(QJsonValue()), ContentAccess::full);
    EXPECT_EQ(parseContentConfirmation(QStringLiteral("phone_or_portal")),
              ContentConfirmation::phoneOrPortal);
    EXPECT_EQ(parseContentConfirmation(QStringLiteral("sms")), std::nullopt);
    EXPECT_EQ(parsePairingOrigin(QStringLiteral("portal")), std::nullopt);
}

TEST(AccountModels, PairedDeviceReadAndWritten)
{
    const PairedDevice limited = PairedDevice::fromJson(parse(limitedDevice));
    EXPECT_EQ(limited.contentAccess, ContentAccess::limited);
    // An unreadable contentFrom is dropped without failing the whole device.
    EXPECT_EQ(limited.contentFrom, std::nullopt);
    EXPECT_EQ(limited.contentConfirmation, ContentConfirmation::phone);
    // "  Pixel  " is trimmed, and the empty entry and the number 7 are skipped, so four entries
    // leave two names.
    EXPECT_EQ(limited.confirmingPhones, (QStringList{"Pixel", "iPhone"}));
    EXPECT_EQ(limited.pairedBy, std::nullopt);
    // The keys are compared in written order. Fields without a value, here contentFrom and
    // pairedBy, are left out rather than written as null.
    EXPECT_EQ(limited.toJson().keys(),
              (QStringList{"id", "name", "platform", "appVersion", "lastSeenAt", "current",
                           "contentAccess", "contentConfirmation", "confirmingPhones"}));
    // Times are written in UTC: 10:20:30.123 at +01:00 becomes 09:20:30.123Z.
    EXPECT_EQ(limited.toJson().toObject().value(QStringLiteral("lastSeenAt")).toString(),
              QStringLiteral("2026-03-01T09:20:30.123Z"));

    // Upper-case "LIMITED" is full access, and the limited-only keys are not read.
    QJsonObject shouting = parse(limitedDevice);
    shouting.insert(QStringLiteral("contentAccess"), QStringLiteral("LIMITED"));
    // A readable date is used so that the missing contentFrom below can only come from full
    // access, not from a failed parse.
    shouting.insert(QStringLiteral("contentFrom"), QStringLiteral("2026-01-01T00:00:00Z"));
    const PairedDevice full = PairedDevice::fromJson(shouting);
    EXPECT_EQ(full.contentAccess, ContentAccess::full);
    EXPECT_EQ(full.contentFrom, std::nullopt);
    EXPECT_EQ(full.contentConfirmation, std::nullopt);
    EXPECT_TRUE(full.confirmingPhones.isEmpty());

    QJsonObject oneString = parse(limitedDevice);
    // A single string is not taken as a list of one name; the result is an empty list.
    oneString.insert(QStringLiteral("confirmingPhones"), QStringLiteral("Pixel"));
    oneString.insert(QStringLiteral("contentFrom"), QStringLiteral("2026-01-02T03:04:05Z"));
    oneString.insert(QStringLiteral("pairedBy"), QStringLiteral("administrator"));
    const PairedDevice single = PairedDevice::fromJson(oneString);
    EXPECT_TRUE(single.confirmingPhones.isEmpty());
    // Milliseconds are written even when the input had none.
    EXPECT_EQ(writeDateTime(*single.contentFrom), QStringLiteral("2026-01-02T03:04:05.000Z"));
    EXPECT_EQ(single.toJson().keys().last(), QStringLiteral("pairedBy"));

    // Each row spoils one field of an otherwise readable device. Unlike the lenient fields above,
    // these fail the whole read: the text "true" is no boolean and the number 5 is no id.
    const std::pair<const char *, QJsonValue> broken[] = {
        {"platform", QStringLiteral("linux")},
        {"lastSeenAt", QStringLiteral("yesterday")},
        {"current", QStringLiteral("true")},
        {"id", 5},
    };
    for (const auto &[key, value] : broken) {
        QJsonObject object = parse(limitedDevice);
        object.insert(QString::fromLatin1(key), value);
        EXPECT_THROW(PairedDevice::fromJson(object), FormatException) << key;
    }
    EXPECT_EQ(formatErrorOf([] { PairedDevice::fromJson(QJsonArray()); }),
              QStringLiteral("Expected a JSON object."));
}

TEST(AccountModels, IdentityAndSession)
{
    const char *bare =
        R"({"subscriber":{"id":"101","label":"Anna","primaryNumber":"+48 1"},"extra":1})";
    const MobileIdentity identity = MobileIdentity::fromJson(parse(bare));
    // The unknown key "extra" is ignored on reading and does not come back, and the absent person
    // and device leave no keys behind.
    EXPECT_EQ(identity.toJson().toJson(),
              QByteArray(R"({"subscriber":{"id":"101","label":"Anna","primaryNumber":"+48 1"}})"));

    QJsonObject withPerson = parse(bare);
    withPerson.insert(QStringLiteral("person"),
                      parse(R"({"id":"p","displayName":"Anna","availability":"break"})"));
    withPerson.insert(QStringLiteral("device"), parse(limitedDevice));
    const MobileIdentity full = MobileIdentity::fromJson(withPerson);
    EXPECT_EQ(full.person->availability, EmployeeAvailability::onBreak);
    EXPECT_EQ(full.toJson().keys(), (QStringList{"subscriber", "person", "device"}));
    EXPECT_TRUE(full.toJson().toJson().contains(
        R"("person":{"id":"p","displayName":"Anna","availability":"break"})"));
    // The written form reads back to the same form.
    EXPECT_EQ(MobileIdentity::fromJson(decodeJsonBody(full.toJson().toJson())).toJson().toJson(),
              full.toJson().toJson());

    // The person may be absent, but one of the wrong type is an error and is not treated as
    // absent.
    QJsonObject personString = parse(bare);
    personString.insert(QStringLiteral("person"), QStringLiteral("Anna"));
    EXPECT_THROW(MobileIdentity::fromJson(personString), FormatException);

    // A sign-in answer must describe the device.
    QJsonObject answer = parse(bare);
    answer.insert(QStringLiteral("accessToken"), QStringLiteral("t"));
    EXPECT_THROW(DeviceSession::fromJson(answer), FormatException);
    // Only the device is added, so the throw above must have come from its absence.
    answer.insert(QStringLiteral("device"), parse(limitedDevice));
    EXPECT_EQ(DeviceSession::fromJson(answer).accessToken, QStringLiteral("t"));
}

TEST(AccountModels, DeviceNameRule)
{
    // A blank first name gives way to the second one, which is trimmed as well.
    EXPECT_EQ(deviceName(QStringLiteral("   "), QStringLiteral("  Samsung ")),
              QStringLiteral("Samsung"));
    EXPECT_EQ(deviceName(QString(100, u'a'), QString()), QString(80, u'a'));
    // The second name is not used here: the first is not blank, but nothing is left of it once its
    // invisible characters are removed, and then the fixed word stands in.
    EXPECT_EQ(deviceName(QStringLiteral("\u0001\u0002\u200e"), QStringLiteral("x")),
              QStringLiteral("Telefon"));
    EXPECT_EQ(deviceName(QStringLiteral("Pix\u0007el 8"), QString()), QStringLiteral("Pixel 8"));
    // An emoji across the 80th unit is dropped whole, never cut in half.
    const QString emoji = QString(79, u'b') + QStringLiteral("\U0001F600") + QStringLiteral("tail");
    const QString cut = deviceName(emoji, QString());
    EXPECT_EQ(cut, QString(79, u'b'));
    EXPECT_FALSE(cut.back().isHighSurrogate());
    // 78 letters and the emoji make exactly 80, so the emoji stays and only the "x" is cut.
    EXPECT_EQ(deviceName(QString(78, u'c') + QStringLiteral("\U0001F600") + QStringLiteral("x"),
                         QString()),
              QString(78, u'c') + QStringLiteral("\U0001F600"));
    // A cut at 80 units would leave one space at the end; it is trimmed too, which gives 79.
    EXPECT_EQ(deviceName(QString(79, u'd') + QStringLiteral("  x"), QString()), QString(79, u'd'));
}

class AccountApiTest : public ::testing::Test
{
protected:
    FakePbx pbx;
    DeviceIdentity device{QStringLiteral("Desk"), DevicePlatform::macos, QStringLiteral("0.1.0")};

    // The token is captured by value, so a client keeps the one it was made with, even after the
    // session ends. The adapter is pinned to the test authority caA.
    std::shared_ptr<ApiClient> client(std::optional<QString> token = std::nullopt)
    {
        TokenSource source = [token]() -> QCoro::Task<std::optional<QString>> { co_return token; };
        return std::make_shared<ApiClient>(
            pbx.apiUrl(), pinnedHttpAdapter(TestPki::instance().caA.pem()), source);
    }
};

TEST_F(AccountApiTest, LoginAndPairBodies)
{
    // Signing in and pairing happen before there is a session, so this client carries no token.
    ConnectApi connect(client());
    const DeviceSession session = runSync(
        connect.login(QStringLiteral("101"), QStringLiteral("app-password"), device, std::nullopt));
    EXPECT_EQ(session.accessToken, QStringLiteral("token-1"));
    EXPECT_EQ(session.identity->device->name, QStringLiteral("Desk"));
    const HttpRequest login =
        pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/login")).last();
    // Comparing all keys also shows what is not sent: without an earlier token there is no
    // previousAccessToken.
    EXPECT_EQ(login.jsonKeys(),
              (QStringList{"number", "password", "deviceName", "platform", "appVersion"}));
    EXPECT_EQ(login.json().toObject().value(QStringLiteral("platform")), QStringLiteral("macos"));

    // The fake must know the code before pairing. The token passed here appears in the body as
    // previousAccessToken.
    pbx.pairingCodes.insert(QStringLiteral("code-1"), FakePbx::PairingCode::valid);
    runSync(connect.pair(QStringLiteral("code-1"), device, QStringLiteral("token-1")));
    EXPECT_EQ(
        pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/pair")).last().jsonKeys(),
        (QStringList{"token", "deviceName", "platform", "appVersion", "previousAccessToken"}));
    try {
        // The pairing above has used up the code, so the same code is now refused with 409.
        runSync(connect.pair(QStringLiteral("code-1"), device, std::nullopt));
        ADD_FAILURE();
    } catch (const ApiException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("MOBILE_PAIRING_CODE_USED"));
        EXPECT_EQ(e.statusCode(), 409);
    }
}

TEST_F(AccountApiTest, ReachabilityNeedsARuntimeAnswer)
{
    ConnectApi connect(client());
    EXPECT_NO_THROW(runSync(connect.checkReachable()));
    // Replaces the runtime answer with one that has status 200 and valid JSON but a number as
    // webRtcUrl. Such an answer must not count as reachable.
    pbx.server().route("GET", "/api/v1/runtime", [](const HttpRequest &) {
        return HttpResponse::json(200, R"({"webRtcUrl":5})");
    });
    try {
        runSync(connect.checkReachable());
        ADD_FAILURE();
    } catch (const ApiException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("API_RESPONSE_INVALID"));
        // The exception keeps the status of the answer, so a failed call can carry 200.
        EXPECT_EQ(e.statusCode(), 200);
    }
}

TEST_F(AccountApiTest, SignedInCalls)
{
    ConnectApi connect(client());
    const DeviceSession session = runSync(
        connect.login(QStringLiteral("101"), QStringLiteral("app-password"), device, std::nullopt));
    AccountApi account(client(session.accessToken));
    EXPECT_EQ(runSync(account.session())->primaryNumber, pbx.subscriber.primaryNumber);

    // An id that needs percent-encoding stays one path segment.
    QJsonObject odd = pbx.devices.first().toObject();
    odd.insert(QStringLiteral("id"), QStringLiteral("a/b c"));
    odd.insert(QStringLiteral("current"), false);
    pbx.devices.append(odd);
    EXPECT_EQ(runSync(account.devices()).size(), 2);
    runSync(account.revokeDevice(QStringLiteral("a/b c")));
    // A bare slash would split the id into two segments, so it is sent as %2F and the space as
    // %20.
    EXPECT_EQ(pbx.server().requests().last().path,
              QStringLiteral("/api/v1/mobile/devices/a%2Fb%20c/revoke"));
    EXPECT_EQ(pbx.server().requests().last().body, QByteArray("{}"));
    EXPECT_EQ(runSync(account.devices()).size(), 1);

    const auto updated = runSync(account.setAvailability(EmployeeAvailability::onBreak));
    EXPECT_EQ(updated->person->availability, EmployeeAvailability::onBreak);
    EXPECT_EQ(pbx.server().requests().last().body, QByteArray(R"({"availability":"break"})"));

    runSync(account.logout());
    try {
        // The account's client still holds the old token, which the PBX refuses after the logout.
        runSync(account.session());
        ADD_FAILURE();
    } catch (const ApiException &e) {
        EXPECT_EQ(e.statusCode(), 401);
    }
}
