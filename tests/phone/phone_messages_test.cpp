/*
 * Pins the English and Polish texts shown for phone states and errors, together with the strings
 * the enums travel as. One table of errors feeds several tests: the desktop wording, the split
 * between connection and call errors, and the round trip through the wire form. Wording for some
 * errors depends on the running system, so those tests choose a system before they look up a text.
 */
#include "features/phone/phone_messages.h"
#include "features/phone/phone_status.h"
#include "l10n/app_localizations.h"
#include "runtime/format_exception.h"
#include "support/running_system.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

const AppLocalizations &en()
{
    return lookupAppLocalizations(u"en");
}
const AppLocalizations &pl()
{
    return lookupAppLocalizations(u"pl");
}

// Written out by hand, so a new status is covered by the tests below only after it is added here.
const PhoneStatus allStatuses[] = {
    PhoneStatus::idle,      PhoneStatus::connecting, PhoneStatus::ready,  PhoneStatus::incoming,
    PhoneStatus::answering, PhoneStatus::calling,    PhoneStatus::inCall, PhoneStatus::error};

TEST(PhoneMessages, ProgressLabelTellsRingingAndDiallingApart)
{
    for (PhoneStatus status : allStatuses) {
        // The default for the six statuses other than incoming and calling. Even idle, ready and
        // error give this label, so callers must decide for themselves when a progress label makes
        // sense.
        const char16_t *english = u"Connecting...";
        const char16_t *polish = u"Łączenie...";
        if (status == PhoneStatus::incoming) {
            english = u"Incoming call";
            polish = u"Połączenie przychodzące";
        } else if (status == PhoneStatus::calling) {
            english = u"Calling...";
            polish = u"Dzwonienie...";
        }
        EXPECT_EQ(callProgressLabel(en(), status), QString::fromUtf16(english))
            << toWire(status).toStdString();
        EXPECT_EQ(callProgressLabel(pl(), status), QString::fromUtf16(polish))
            << toWire(status).toStdString();
    }
}

struct ErrorCase
{
    // Doubles as a position check: the row's index in the table must equal this value's number.
    PhoneError error;
    const char16_t *english;
    const char16_t *polish;
    // Whether the error concerns the link to the PBX rather than a single call. wakeCallLost is
    // false although its text mentions the connection, because what failed is one call.
    bool pbxConnection;
};

// In the enumeration's order, on a desktop system.
const ErrorCase errorCases[] = {
    {PhoneError::microphone, u"No access to the microphone. Allow it in the system settings.",
     u"Brak dostępu do mikrofonu. Zezwól na niego w ustawieniach systemu.", false},
    {PhoneError::registrationFailed, u"The PBX did not accept this phone's registration. Retrying.",
     u"Centrala nie przyjęła rejestracji telefonu. Trwa ponawianie.", true},
    {PhoneError::connectionLost, u"The connection to the PBX was lost.",
     u"Utracono połączenie z centralą.", true},
    {PhoneError::callFailed, u"The call could not be set up.", u"Nie udało się zestawić rozmowy.",
     false},
    {PhoneError::busy, u"The number is busy.", u"Numer jest zajęty.", false},
    {PhoneError::connectionFailed, u"Could not connect to the PBX.",
     u"Nie udało się połączyć z centralą.", true},
    {PhoneError::provisioningFailed,
     u"The phone could not be prepared. Check that you have a number assigned.",
     u"Nie udało się przygotować telefonu. Sprawdź, czy masz przypisany numer.", true},
    {PhoneError::sessionExpired, u"The phone session expired. Turn the phone on again.",
     u"Sesja telefonu wygasła. Włącz telefon ponownie.", true},
    {PhoneError::renewalFailed, u"The phone session could not be renewed. Retrying.",
     u"Nie udało się odnowić sesji telefonu. Trwa ponawianie.", true},
    {PhoneError::mediaLost, u"The call ended because the audio was lost. You can call again.",
     u"Rozmowa została przerwana przez utratę dźwięku. Możesz zadzwonić ponownie.", false},
    {PhoneError::wakeCallLost, u"The call could not be answered: no connection to the PBX.",
     u"Nie udało się odebrać połączenia: brak łączności z centralą.", false},
    {PhoneError::pbxUnreachable,
     u"No connection to the PBX. Check the internet, the phone will reconnect by itself.",
     u"Brak połączenia z centralą. Sprawdź internet, telefon połączy się sam.", true},
    {PhoneError::insecureConnection,
     u"The PBX did not give an encrypted, verified address for calls, so this computer does not "
     u"connect to it. Ask your administrator to check the PBX.",
     u"Centrala nie podała szyfrowanego, zweryfikowanego adresu do rozmów, więc komputer się z "
     u"nią nie łączy. Poproś administratora o sprawdzenie centrali.",
     true},
};

TEST(PhoneMessages, EveryErrorHasItsTextOnTheDesktop)
{
    // Has to exist before the texts are looked up, as the microphone and insecureConnection
    // messages say "this computer" or "system settings" only on a desktop.
    RunningSystem system("macos");
    int index = 0;
    // A row out of place would pair an error with its neighbour's text. The check runs from
    // microphone at 0 to insecureConnection at 12.
    for (const auto &c : errorCases) {
        // The table follows the enumeration's order, which the texts are indexed by.
        EXPECT_EQ(static_cast<int>(c.error), index++);
        EXPECT_EQ(phoneErrorMessage(en(), c.error), QString::fromUtf16(c.english))
            << toWire(c.error).toStdString();
        EXPECT_EQ(phoneErrorMessage(pl(), c.error), QString::fromUtf16(c.polish))
            << toWire(c.error).toStdString();
    }
    // Guards against rows being dropped from the table; adding an error means adding its row and
    // raising this number.
    EXPECT_EQ(index, 13);
}

// Only the two messages that name the device change on mobile: "the phone's Settings" and "the
// phone" replace the desktop wording. Both languages are checked because each has its own pair of
// texts.
TEST(PhoneMessages, DeviceErrorsUseThePhoneWordingOnMobile)
{
    RunningSystem system("android");
    EXPECT_EQ(phoneErrorMessage(en(), PhoneError::microphone),
              u"No access to the microphone. Allow it in the phone's Settings.");
    EXPECT_EQ(phoneErrorMessage(pl(), PhoneError::microphone),
              u"Brak dostępu do mikrofonu. Zezwól na niego w ustawieniach telefonu.");
    EXPECT_EQ(phoneErrorMessage(en(), PhoneError::insecureConnection),
              u"The PBX did not give an encrypted, verified address for calls, so the phone does "
              u"not connect to it. Ask your administrator to check the PBX.");
    EXPECT_EQ(phoneErrorMessage(pl(), PhoneError::insecureConnection),
              u"Centrala nie podała szyfrowanego, zweryfikowanego adresu do rozmów, więc telefon "
              u"się z nią nie łączy. Poproś administratora o sprawdzenie centrali.");
    // The other texts do not depend on the device.
    EXPECT_EQ(phoneErrorMessage(en(), PhoneError::busy), u"The number is busy.");
}

TEST(PhoneMessages, ConnectionErrorsAreToldFromCallErrors)
{
    for (const auto &c : errorCases)
        EXPECT_EQ(pbxConnectionError(c.error), c.pbxConnection) << toWire(c.error).toStdString();
    // Without an error the answer is empty rather than false, so a caller can tell "no error" from
    // "an error of another sort".
    EXPECT_EQ(pbxConnectionError(std::nullopt), std::nullopt);
}

TEST(PhoneEnums, WireStringsRoundTripAndRejectOthers)
{
    // Parsing the wire string must give back the same value, which also shows that no two values
    // share a string: the later parse could return only one of them.
    for (PhoneStatus status : allStatuses)
        EXPECT_EQ(parsePhoneStatus(toWire(status)), status);
    for (const auto &c : errorCases)
        EXPECT_EQ(parsePhoneError(toWire(c.error)), c.error);
    EXPECT_EQ(toWire(PhoneStatus::inCall), u"inCall");
    EXPECT_EQ(toWire(PhoneError::pbxUnreachable), u"pbxUnreachable");

    // A try block instead of EXPECT_THROW, because the message is checked too. ADD_FAILURE covers
    // the case where nothing is thrown, which would otherwise pass unnoticed.
    try {
        parsePhoneStatus(u"InCall");
        ADD_FAILURE() << "case differs, must not parse";
    } catch (const FormatException &e) {
        EXPECT_EQ(e.message(), u"Unknown phone status: InCall");
    }
    try {
        parsePhoneError(u"");
        ADD_FAILURE() << "empty text must not parse";
    } catch (const FormatException &e) {
        // The rejected text is quoted as it came, so for empty input the message ends right after
        // the colon and space.
        EXPECT_EQ(e.message(), u"Unknown phone error: ");
    }
    // The trailing space is not trimmed: parsing wants an exact match.
    EXPECT_THROW(parsePhoneError(u"busy "), FormatException);
}

} // namespace
