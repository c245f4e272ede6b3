/*
 * Holds the wording for joining a company PBX: choosing between QR code and address, checking the
 * address, signing in, reporting connection and certificate problems, and using the camera
 * scanner. Plain texts go through text(); three that differ between a computer and a phone go
 * through device(), which takes the desktop flag and four wordings. Several texts mention buttons,
 * cards or steps that are labelled elsewhere, so they depend on one another although no method
 * calls another. Changing such a label can leave instructions that point to nothing.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::connectHeadline() const
{
    return text({.en = u"Your company phone", .pl = u"Twój firmowy telefon"});
}

QString AppLocalizations::connectTagline() const
{
    return text({.en = u"Your company's calls, chat and files in one place.",
                 .pl = u"Połączenia, czat i pliki Twojej firmy w jednym miejscu."});
}

QString AppLocalizations::connectTitle() const
{
    return text({.en = u"Connect to your company", .pl = u"Połącz z firmą"});
}

// Offers both ways in, so it belongs with the labels connectScanQr and connectEnterAddress. If one
// way is not offered, this text would still promise it.
QString AppLocalizations::connectLead() const
{
    return text({.en = u"Scan the QR code from the employee portal or from your administrator. "
                       u"You can also enter the PBX address.",
                 .pl = u"Zeskanuj kod QR z portalu pracownika albo od administratora. Możesz "
                       u"też wpisać adres centrali."});
}

QString AppLocalizations::connectScanQr() const
{
    return text({.en = u"Scan the QR code", .pl = u"Zeskanuj kod QR"});
}

QString AppLocalizations::connectEnterAddress() const
{
    return text({.en = u"Enter the PBX address", .pl = u"Wpisz adres centrali"});
}

QString AppLocalizations::connectWhereQr() const
{
    return text({.en = u"Where do I get the QR code?", .pl = u"Skąd wziąć kod QR?"});
}

QString AppLocalizations::connectWhereQrBody() const
{
    // The card, page, section and button names are quoted from the portal and the administrator's
    // pages in each language. They have to match the labels there, and scanLead repeats some of
    // them.
    return text({.en = u"Show it in the employee portal, in the Phones and computers card on "
                       u"the Today page. Your administrator can show it too: number page, "
                       u"Halvestra app section, Connect a phone or computer button.",
                 .pl = u"Wyświetlisz go w portalu pracownika, w karcie Telefony i komputery na "
                       u"stronie Dziś. Może go też pokazać administrator: strona numeru, sekcja "
                       u"Aplikacja Halvestra, przycisk Połącz telefon lub komputer."});
}

QString AppLocalizations::addressTitle() const
{
    return text({.en = u"PBX address", .pl = u"Adres centrali"});
}

// Announces that number and password come in the next step. That matches loginStep, which shows
// "Step 2 of 2" as a fixed text, so adding a step means changing both.
QString AppLocalizations::addressSubtitle() const
{
    return text({.en = u"Your administrator gives you the address. In the next step you enter "
                       u"your number and app password.",
                 .pl = u"Adres podaje administrator. W następnym kroku wpiszesz numer i hasło "
                       u"aplikacji."});
}

QString AppLocalizations::addressHint(const QString &example) const
{
    // The caller supplies the sample domain and the numeric sample is fixed in the strings. Only
    // the first half therefore varies, and the word between the halves is translated.
    return text({.en = u"{example} or 192.168.10.20", .pl = u"{example} albo 192.168.10.20"},
                {{u"example", example}});
}

// Describes the form the user should type. The method does not strip or check anything itself.
QString AppLocalizations::addressNote() const
{
    return text({.en = u"Without https:// and without slashes at the end.",
                 .pl = u"Bez https:// i bez ukośników na końcu."});
}

QString AppLocalizations::addressCheckOneByOne() const
{
    return text({.en = u"Check one by one", .pl = u"Sprawdź po kolei"});
}

QString AppLocalizations::addressSameAsMessage() const
{
    return text({.en = u"The address is the same as in the message from your administrator.",
                 .pl = u"Adres jest taki sam jak w wiadomości od administratora."});
}

QString AppLocalizations::addressHaveCode(bool desktop) const
{
    // The flag travels with all four wordings, computer and phone in both languages. The
    // designators follow the order of the struct's members, both English texts first, and
    // regrouping them by device would not compile.
    return device(desktop, {.computerEn = u"Have a pairing code?",
                            .phoneEn = u"Have a QR code?",
                            .computerPl = u"Masz kod parowania?",
                            .phonePl = u"Masz kod QR?"});
}

QString AppLocalizations::addressCodeFills() const
{
    return text({.en = u"The code fills in the address and number for you.",
                 .pl = u"Kod wpisze adres i numer za Ciebie."});
}

// The computer wording speaks of pasting and the phone wording of scanning, so the button's action
// has to follow the same flag as its label.
QString AppLocalizations::addressCodeButton(bool desktop) const
{
    return device(desktop, {.computerEn = u"Paste the code",
                            .phoneEn = u"Scan the code",
                            .computerPl = u"Wklej kod",
                            .phonePl = u"Zeskanuj kod"});
}

// Same computer wording as addressCodeButton, but the phone wording says "QR code" in full.
// Merging the two methods would change what phone users read.
QString AppLocalizations::addressUnreachableCodeButton(bool desktop) const
{
    return device(desktop, {.computerEn = u"Paste the code",
                            .phoneEn = u"Scan the QR code",
                            .computerPl = u"Wklej kod",
                            .phonePl = u"Zeskanuj kod QR"});
}

QString AppLocalizations::addressChecking() const
{
    return text({.en = u"Checking...", .pl = u"Sprawdzanie..."});
}

QString AppLocalizations::addressCheck() const
{
    return text({.en = u"Check address", .pl = u"Sprawdź adres"});
}

// For input that is not a usable domain or IP address. addressNoAnswer is for an address that was
// tried and gave no reply, so the two send the user to different causes.
QString AppLocalizations::addressInvalid() const
{
    return text({.en = u"Check the address. Enter the PBX domain or IP address.",
                 .pl = u"Sprawdź adres. Wpisz domenę albo adres IP centrali."});
}

QString AppLocalizations::addressNoAnswer() const
{
    return text({.en = u"The PBX does not answer at this address.",
                 .pl = u"Centrala nie odpowiada pod tym adresem."});
}

QString AppLocalizations::loginStep() const
{
    return text({.en = u"Step 2 of 2", .pl = u"Krok 2 z 2"});
}

QString AppLocalizations::loginTitle() const
{
    return text({.en = u"Sign in", .pl = u"Zaloguj się"});
}

QString AppLocalizations::loginLead() const
{
    return text({.en = u"Your administrator gives you the number and app password.",
                 .pl = u"Numer i hasło aplikacji podaje administrator."});
}

QString AppLocalizations::loginChange() const
{
    return text({.en = u"Change", .pl = u"Zmień"});
}

QString AppLocalizations::loginPassword() const
{
    return text({.en = u"App password", .pl = u"Hasło aplikacji"});
}

QString AppLocalizations::loginShowPassword() const
{
    return text({.en = u"Show password", .pl = u"Pokaż hasło"});
}

QString AppLocalizations::loginHidePassword() const
{
    return text({.en = u"Hide password", .pl = u"Ukryj hasło"});
}

// The text promises that digits alone are accepted, so it has to agree with the check that leads
// to it. loginPasswordEmpty covers a missing password and sets no rule on its content.
QString AppLocalizations::loginNumberInvalid() const
{
    return text({.en = u"Enter the internal number, digits only.",
                 .pl = u"Wpisz numer wewnętrzny, same cyfry."});
}

QString AppLocalizations::loginPasswordEmpty() const
{
    return text({.en = u"Enter your password.", .pl = u"Wpisz hasło."});
}

// Speaks of a first connection, where there is no earlier certificate to compare with.
// offlineCertificateTitle is the text for a certificate that differs from before.
QString AppLocalizations::loginFirstUseTitle() const
{
    return text(
        {.en = u"First connection to this PBX", .pl = u"Pierwsze połączenie z tą centralą"});
}

// The fingerprint is inserted after the colon in both languages. Any grouping or separators that
// make it easier to compare have to be in the argument already.
QString AppLocalizations::loginFingerprint(const QString &fingerprint) const
{
    return text({.en = u"PBX certificate fingerprint: {fingerprint}",
                 .pl = u"Odcisk certyfikatu centrali: {fingerprint}"},
                {{u"fingerprint", fingerprint}});
}

QString AppLocalizations::loginPasswordNote() const
{
    return text({.en = u"An administrator sets the app password on the internal number's page.",
                 .pl = u"Hasło aplikacji ustawia administrator przy numerze wewnętrznym."});
}

QString AppLocalizations::loginBack() const
{
    return text({.en = u"Back", .pl = u"Wstecz"});
}

QString AppLocalizations::loginSigningIn() const
{
    return text({.en = u"Signing in...", .pl = u"Logowanie..."});
}

// The label is the user's own statement that the fingerprints agree, so it makes sense next to
// loginFingerprint and not as a general sign-in button.
QString AppLocalizations::loginFingerprintMatches() const
{
    return text({.en = u"Fingerprint matches, sign in", .pl = u"Odcisk się zgadza, zaloguj"});
}

QString AppLocalizations::offlineTitle() const
{
    return text({.en = u"No connection to the PBX", .pl = u"Brak połączenia z centralą"});
}

// More specific than offlineTitle: it says that a secure answer is missing, not that the PBX
// cannot be reached at all.
QString AppLocalizations::offlineHttpsTitle() const
{
    return text(
        {.en = u"The PBX does not answer securely", .pl = u"Centrala nie odpowiada bezpiecznie"});
}

QString AppLocalizations::offlineCertificateTitle() const
{
    return text(
        {.en = u"The PBX certificate has changed", .pl = u"Certyfikat centrali się zmienił"});
}

QString AppLocalizations::offlineInsecureTitle() const
{
    return text({.en = u"No secure connection to the PBX",
                 .pl = u"Brak bezpiecznego połączenia z centralą"});
}

QString AppLocalizations::offlineWhatYouCanDo() const
{
    return text({.en = u"What you can do", .pl = u"Co możesz zrobić"});
}

QString AppLocalizations::offlineStepWait() const
{
    return text({.en = u"Try again in a few minutes. The PBX may have been updating.",
                 .pl = u"Spróbuj za kilka minut. Centrala mogła się właśnie aktualizować."});
}

// Points to the certificate, so it fits the certificate and secure connection titles better than a
// plain loss of network, for which offlineWifiHint gives the advice.
QString AppLocalizations::offlineStepAskAdmin() const
{
    return text({.en = u"If it keeps happening, ask your administrator to check the PBX "
                       u"certificate.",
                 .pl = u"Jeśli to się powtarza, poproś administratora o sprawdzenie certyfikatu "
                       u"centrali."});
}

QString AppLocalizations::offlineWifiHint() const
{
    return text({.en = u"The PBX may work only on the company network. Switch to the office "
                       u"Wi-Fi.",
                 .pl = u"Centrala może działać tylko w sieci firmy. Przełącz się na Wi-Fi "
                       u"biura."});
}

QString AppLocalizations::offlineSignOut() const
{
    return text({.en = u"Sign out", .pl = u"Wyloguj się"});
}

QString AppLocalizations::scanDeniedTitle() const
{
    return text(
        {.en = u"The camera is off for Halvestra", .pl = u"Aparat jest wyłączony dla Halvestra"});
}

// Promises that no pictures are saved, and scanLead repeats it. Both texts have to be revisited if
// the scanner ever stores an image.
QString AppLocalizations::scanDeniedSubtitle() const
{
    return text(
        {.en = u"The camera is needed only to read the QR code. The app saves no pictures.",
         .pl =
             u"Aparat jest potrzebny tylko do odczytania kodu QR. Aplikacja nie zapisuje zdjęć."});
}

QString AppLocalizations::scanHowToTurnOn() const
{
    return text({.en = u"How to turn the camera on", .pl = u"Jak włączyć aparat"});
}

// Refers to a button below the steps, which ties the text to the layout and to the label from
// scanOpenSettings. The three steps read in order: open the settings, turn the switch on, come
// back.
QString AppLocalizations::scanStepOpenSettings() const
{
    return text({.en = u"Open the phone settings with the button below.",
                 .pl = u"Otwórz ustawienia telefonu przyciskiem poniżej."});
}

QString AppLocalizations::scanStepSwitchOn() const
{
    return text({.en = u"Turn on the Camera switch for Halvestra.",
                 .pl = u"Włącz przełącznik Aparat przy Halvestra."});
}

// Promises that the scanner starts without a tap, so the screen has to check the permission again
// when the user returns.
QString AppLocalizations::scanStepComeBack() const
{
    return text({.en = u"Come back here, the scanner starts by itself.",
                 .pl = u"Wróć tutaj, skaner uruchomi się sam."});
}

QString AppLocalizations::scanOpenSettings() const
{
    return text({.en = u"Open Settings", .pl = u"Otwórz ustawienia"});
}

QString AppLocalizations::scanClose() const
{
    return text({.en = u"Close the scanner", .pl = u"Zamknij skaner"});
}

QString AppLocalizations::scanTorchOn() const
{
    return text({.en = u"Turn on the torch", .pl = u"Włącz latarkę"});
}

QString AppLocalizations::scanTorchOff() const
{
    return text({.en = u"Turn off the torch", .pl = u"Wyłącz latarkę"});
}

QString AppLocalizations::scanPointCamera() const
{
    return text({.en = u"Point the camera at the code", .pl = u"Skieruj aparat na kod"});
}

QString AppLocalizations::scanLead() const
{
    return text({.en = u"Show the QR code in the employee portal, in the Phones and computers card "
                       u"on the Today page, or ask your administrator to show it on your number's "
                       u"page, in the Halvestra app section. The camera saves no pictures.",
                 .pl = u"Kod QR wyświetlisz w portalu pracownika, w karcie Telefony i komputery na "
                       u"stronie Dziś, albo pokaże go administrator na stronie Twojego numeru, w "
                       u"sekcji Aplikacja Halvestra. Aparat nie zapisuje zdjęć."});
}

// For a camera that failed to start; the way on is typing the address. scanCameraStuck is for one
// that gives no response, and it also suggests checking camera access.
QString AppLocalizations::scanCameraFailed() const
{
    return text({.en = u"The camera could not start. Enter the PBX address.",
                 .pl = u"Nie udało się uruchomić aparatu. Wpisz adres centrali."});
}

QString AppLocalizations::scanCameraStuck() const
{
    return text({.en = u"The camera is not responding. Check camera access in Settings or enter "
                       u"the PBX address.",
                 .pl = u"Aparat nie odpowiada. Sprawdź dostęp do aparatu w ustawieniach albo wpisz "
                       u"adres centrali."});
}

// Explains the pause before the system prompt appears, so that a user does not take it for a hang.
// scanStarting is the text for the start of the camera itself.
QString AppLocalizations::scanWaitingPermission() const
{
    return text(
        {.en = u"Waiting for camera permission. The system prompt can take a moment to appear.",
         .pl =
             u"Czekam na zgodę na dostęp do aparatu. Prośba systemu może pojawić się po chwili."});
}

QString AppLocalizations::scanStarting() const
{
    return text({.en = u"Starting the camera...", .pl = u"Uruchamianie aparatu..."});
}

} // namespace halvestra
