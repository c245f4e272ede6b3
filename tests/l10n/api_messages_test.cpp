/*
 * Pins which sentence a user reads for a failed API call. An ApiException carries a status and a
 * code, and the message is chosen from these two, the language and, for some sentences, the kind
 * of device. The device is taken from the running system, which the later tests replace through an
 * environment variable.
 */
#include "l10n/api_messages.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "platform/api/api_exception.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Sets the reported system for the lifetime of the object. The destructor removes the variable and
// does not put back an earlier value, so two overrides must not overlap.
class OsOverride
{
public:
    explicit OsOverride(const char *os) { qputenv("HALVESTRA_OS", os); }
    ~OsOverride() { qunsetenv("HALVESTRA_OS"); }
};

} // namespace

TEST(ApiMessages, ChosenByCodeAndStatus)
{
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    const AppLocalizations &pl = lookupAppLocalizations(u"pl");
    const QString unreachable = pbxUnreachableMessage(en);
    EXPECT_TRUE(unreachable.contains(QStringLiteral("the computer is on the company network")));

    // A canceled call and an invalid response with status 0 both count as never having reached the
    // PBX. With 502 a server did answer, so the general sentence is used instead.
    EXPECT_EQ(apiErrorMessage(en, ApiException::canceled()), unreachable);
    EXPECT_EQ(apiErrorMessage(en, ApiException::responseInvalid(0)), unreachable);
    EXPECT_EQ(apiErrorMessage(en, ApiException::responseInvalid(502)),
              QStringLiteral("Something went wrong. Try again."));
    EXPECT_EQ(apiErrorMessage(en, ApiException::certificateRejected()),
              en.onDevice().linkCertificateRejected());
    EXPECT_EQ(apiErrorMessage(pl, ApiException::certificateRejected()),
              pl.onDevice().linkCertificateRejected());
    // Status 429 decides here although the code is the one that gave the general sentence with 502
    // above.
    EXPECT_EQ(
        apiErrorMessage(en, ApiException(429, QStringLiteral("API_RESPONSE_INVALID"), QString())),
        QStringLiteral("Too many attempts. Try again in a few minutes."));
    EXPECT_EQ(apiErrorMessage(
                  pl, ApiException(409, QStringLiteral("MOBILE_PAIRING_CODE_USED"), QString())),
              QStringLiteral("Ten kod został już użyty. Poproś o nowy kod."));
    EXPECT_EQ(apiErrorMessage(
                  en, ApiException(403, QStringLiteral("MOBILE_INSECURE_TRANSPORT"), QString())),
              en.onDevice().linkInsecureTransport());
    EXPECT_EQ(apiErrorMessage(
                  en, ApiException(401, QStringLiteral("MOBILE_INVALID_CREDENTIALS"), QString())),
              QStringLiteral("Incorrect number or app password."));

    // The pairing link has its own function, because an expired code gets a sentence worded for
    // the device.
    const ApiException expired(410, QStringLiteral("MOBILE_PAIRING_CODE_EXPIRED"), QString());
    EXPECT_EQ(pairingLinkErrorMessage(en, expired), en.onDevice().pairLinkExpired());
    EXPECT_EQ(pairingLinkErrorMessage(
                  pl, ApiException(400, QStringLiteral("MOBILE_PAIRING_CODE_INVALID"), QString())),
              QStringLiteral("Ten kod jest nieprawidłowy. Poproś o nowy kod."));
}

TEST(ApiMessages, UnreachableFollowsTheRunningSystem)
{
    const AppLocalizations &pl = lookupAppLocalizations(u"pl");
    OsOverride phone("ios");
    EXPECT_TRUE(
        pbxUnreachableMessage(pl).contains(QStringLiteral("telefon jest w tej samej sieci Wi-Fi")));
}

// A computer names the Mac's privacy setting only on Windows, where that sentence has always
// stood; this Linux build (which reports macOS on the wire) drops it.
TEST(ApiMessages, UnreachableOnAComputerIsWordedForTheHost)
{
    const struct
    {
        const char *os;
        bool namesTheMac;
    } cases[] = {{"windows", true}, {"macos", false}};
    for (const auto &c : cases) {
        // Created anew in each round, so the variable is cleared before the next system is set.
        OsOverride computer(c.os);
        for (const char *language : {"en", "pl"}) {
            const QString text =
                pbxUnreachableMessage(lookupAppLocalizations(QString::fromLatin1(language)));
            // Makes sure a real sentence came back in either language. Without it an empty text
            // would pass the "does not name the Mac" check below.
            EXPECT_TRUE(text.contains(QStringLiteral("centralą")) ||
                        text.contains(QStringLiteral("the PBX")))
                << c.os << language;
            EXPECT_EQ(text.contains(QStringLiteral("Mac")), c.namesTheMac) << c.os << language;
        }
    }
}
