/*
 * Supplies user-facing messages in English and Polish, worded separately for a computer and a
 * phone. Each method hands its four wordings to pick, which yields the one to show, so callers
 * never deal with language or device kind. Messages with a variable part then go through
 * fillPlaceholders, which puts the caller's strings in place of names in braces. The methods do
 * not depend on one another or on any order of calls; related ones differ in the situation they
 * describe, and the caller chooses between them.
 */
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "l10n/placeholders.h"

// Every sentence that names the user's device, in its four forms.
namespace halvestra {

// Concerns the address for calls that the PBX hands out. The app cannot correct that address by
// pairing again, so all four forms send the user to the administrator and none mentions a code.
QString DeviceCopy::errorInsecureCalls() const
{
    // The designated initializers must stay in the order in which the fields are declared, or the
    // code does not compile. A field left out would compile with its default value and give that
    // device and language no wording, so a new message needs all four. Adjacent literals are
    // joined with nothing between them: the space before a closing quote is what separates
    // "computer" from "does".
    return pick(
        {.computerEn =
             u"The PBX did not give an encrypted, verified address for calls, so this computer "
             u"does not connect to it. Ask your administrator to check the PBX.",
         .phoneEn =
             u"The PBX did not give an encrypted, verified address for calls, so the phone does "
             u"not connect to it. Ask your administrator to check the PBX.",
         .computerPl =
             u"Centrala nie podała szyfrowanego, zweryfikowanego adresu do rozmów, więc "
             u"komputer się z nią nie łączy. Poproś administratora o sprawdzenie centrali.",
         .phonePl =
             u"Centrala nie podała szyfrowanego, zweryfikowanego adresu do rozmów, więc telefon "
             u"się z nią nie łączy. Poproś administratora o sprawdzenie centrali."});
}

// The device decides where the permission is found: system settings on a computer, the phone's own
// Settings on a phone. chatVoiceDenied covers the same missing permission, but names the app as
// the one without access.
QString DeviceCopy::errorMicrophone() const
{
    return pick(
        {.computerEn = u"No access to the microphone. Allow it in the system settings.",
         .phoneEn = u"No access to the microphone. Allow it in the phone's Settings.",
         .computerPl = u"Brak dostępu do mikrofonu. Zezwól na niego w ustawieniach systemu.",
         .phonePl = u"Brak dostępu do mikrofonu. Zezwól na niego w ustawieniach telefonu."});
}

// Here the remedy is pairing again, not the administrator. The forms differ in more than the noun:
// a computer is paired with a code from the panel, a phone with a QR code from it. The other
// pairing messages keep to the same split.
QString DeviceCopy::linkInsecureTransport() const
{
    return pick(
        {.computerEn =
             u"The PBX accepts the app only over an encrypted connection. Pair this computer "
             u"again with a code from the panel.",
         .phoneEn =
             u"The PBX accepts the app only over an encrypted connection. Pair this phone again "
             u"with a QR code from the panel.",
         .computerPl =
             u"Centrala przyjmuje aplikację tylko przez szyfrowane połączenie. Połącz komputer "
             u"ponownie kodem z panelu.",
         .phonePl =
             u"Centrala przyjmuje aplikację tylko przez szyfrowane połączenie. Połącz telefon "
             u"ponownie kodem QR z panelu."});
}

// For a certificate that could not be verified at all. linkCertificateChanged is the separate case
// where a certificate differs from an expected one. Pairing again is offered only on the condition
// that the PBX address has changed, so the text does not promise that a new code helps otherwise.
QString DeviceCopy::linkCertificateRejected() const
{
    return pick(
        {.computerEn =
             u"The PBX presented a certificate this computer cannot verify, so the connection was "
             u"stopped. If the PBX address has changed, pair this computer again with a code from "
             u"the "
             u"panel.",
         .phoneEn = u"The PBX presented a certificate this phone cannot verify, so the connection "
                    u"was stopped. "
                    u"If the PBX address has changed, pair this phone again with a QR code from "
                    u"the panel.",
         .computerPl =
             u"Centrala przedstawiła certyfikat, którego ten komputer nie może zweryfikować, więc "
             u"połączenie zostało przerwane. Jeśli adres centrali się zmienił, połącz komputer "
             u"ponownie "
             u"kodem z panelu.",
         .phonePl = u"Centrala przedstawiła certyfikat, którego telefon nie może zweryfikować, "
                    u"więc połączenie "
                    u"zostało przerwane. Jeśli adres centrali się zmienił, połącz telefon ponownie "
                    u"kodem QR z "
                    u"panelu."});
}

// Narrower than linkCertificateRejected: the refusal comes from already knowing the PBX's own
// certificate, after which the one shown at the gateway address is no longer accepted. Two ways
// out are given, updating the PBX or pairing again, because a restored older PBX version can be
// the cause and the user cannot undo that alone.
QString DeviceCopy::linkGatewayCertificateRejected() const
{
    return pick(
        {.computerEn =
             u"The PBX's gateway address presented a certificate this computer no longer "
             u"accepts, because it knows the PBX's own certificate. The connection was stopped. "
             u"This can happen after an older PBX version was restored. Ask your administrator "
             u"to update the PBX, or pair this computer again with a code from the panel.",
         .phoneEn =
             u"The PBX's gateway address presented a certificate this phone no longer accepts, "
             u"because it knows the PBX's own certificate. The connection was stopped. This can "
             u"happen after an older PBX version was restored. Ask your administrator to update "
             u"the PBX, or pair this phone again with a QR code from the panel.",
         .computerPl =
             u"Przez bramę centrala przedstawiła certyfikat, którego ten komputer już nie "
             u"przyjmuje, bo zna jej własny certyfikat. Połączenie zostało przerwane. Tak bywa "
             u"po przywróceniu starszej wersji centrali. Poproś administratora o aktualizację "
             u"centrali albo połącz komputer ponownie kodem z panelu.",
         .phonePl =
             u"Przez bramę centrala przedstawiła certyfikat, którego ten telefon już nie "
             u"przyjmuje, bo zna jej własny certyfikat. Połączenie zostało przerwane. Tak bywa "
             u"po przywróceniu starszej wersji centrali. Poproś administratora o aktualizację "
             u"centrali albo połącz telefon ponownie kodem QR z panelu."});
}

// Covers no answer over HTTPS, as opposed to an answer with a bad certificate. The user is told to
// check the network first and to ask the administrator only if that fails, since being outside the
// company network gives the same symptom.
QString DeviceCopy::linkHttpsUnreachable() const
{
    return pick(
        {.computerEn = u"The PBX does not answer over an encrypted connection (HTTPS), and this "
                       u"computer does not "
                       u"connect without encryption. Check that the computer is on the company "
                       u"network and try "
                       u"again. If that does not help, ask your administrator to check the PBX.",
         .phoneEn =
             u"The PBX does not answer over an encrypted connection (HTTPS), and this phone does "
             u"not "
             u"connect without encryption. Check that the phone is on the company network and try "
             u"again. If that does not help, ask your administrator to check the PBX.",
         .computerPl = u"Centrala nie odpowiada na szyfrowanym połączeniu (HTTPS), a komputer nie "
                       u"łączy się bez "
                       u"szyfrowania. Sprawdź, czy komputer jest w sieci firmy, i spróbuj "
                       u"ponownie. Jeśli to nie "
                       u"pomoże, poproś administratora o sprawdzenie centrali.",
         .phonePl = u"Centrala nie odpowiada na szyfrowanym połączeniu (HTTPS), a telefon nie "
                    u"łączy się bez "
                    u"szyfrowania. Sprawdź, czy telefon jest w sieci firmy, i spróbuj ponownie. "
                    u"Jeśli to nie "
                    u"pomoże, poproś administratora o sprawdzenie centrali."});
}

// The certificate is compared with two possible sources, the pairing code or the copy remembered
// on the device, and the text names both because it does not say which one failed. It announces
// that the device will not connect at all; collabLinkCertificateChanged is the variant where calls
// go on working.
QString DeviceCopy::linkCertificateChanged() const
{
    return pick(
        {.computerEn =
             u"The PBX certificate does not match the code from the panel or the one this computer "
             u"remembers, so this computer will not connect to it. Pair this computer again with a "
             u"code "
             u"from the panel.",
         .phoneEn =
             u"The PBX certificate does not match the QR code or the one this phone remembers, so "
             u"the "
             u"phone will not connect to it. Pair this phone again with a QR code from the panel.",
         .computerPl =
             u"Certyfikat centrali nie zgadza się z kodem z panelu ani z zapamiętanym na tym "
             u"komputerze, więc komputer się z nią nie połączy. Połącz komputer ponownie kodem z "
             u"panelu.",
         .phonePl = u"Certyfikat centrali nie zgadza się z kodem QR ani z zapamiętanym na tym "
                    u"telefonie, więc "
                    u"telefon się z nią nie połączy. Połącz telefon ponownie kodem QR z panelu."});
}

// The PBX offers nothing to verify against, so a new pairing code would not help and the text
// points to a PBX update instead. Compare collabLinkNoCertificate, where only chat and files stop
// and the advice is to enable HTTPS.
QString DeviceCopy::linkNoCertificate() const
{
    return pick(
        {.computerEn =
             u"The PBX has no certificate this computer can use to verify an encrypted connection, "
             u"so "
             u"this computer will not connect to it. Ask your administrator to update the PBX.",
         .phoneEn = u"The PBX has no certificate this phone can use to verify an encrypted "
                    u"connection, so the "
                    u"phone will not connect to it. Ask your administrator to update the PBX.",
         .computerPl =
             u"Centrala nie ma certyfikatu, którym ten komputer mógłby zweryfikować szyfrowane "
             u"połączenie, więc komputer się z nią nie połączy. Poproś administratora o "
             u"aktualizację "
             u"centrali.",
         .phonePl = u"Centrala nie ma certyfikatu, którym telefon mógłby zweryfikować szyfrowane "
                    u"połączenie, "
                    u"więc telefon się z nią nie połączy. Poproś administratora o aktualizację "
                    u"centrali."});
}

// Gives the next step after a changed certificate and makes it conditional: the user pairs again
// only if the administrator confirms the replacement. Dropping that condition would invite people
// to accept an impostor's certificate, the danger that linkCertificateChangedBody describes.
QString DeviceCopy::linkCertificateAskAdmin() const
{
    // The English and Polish phone forms say just "new QR code", while the computer forms add that
    // the code comes from the panel.
    return pick(
        {.computerEn =
             u"Ask your administrator whether they replaced the certificate. If so, connect "
             u"this computer again with a new code from the panel.",
         .phoneEn =
             u"Ask your administrator whether they replaced the certificate. If so, connect the "
             u"phone again with a new QR code.",
         .computerPl =
             u"Zapytaj administratora, czy wymieniał certyfikat. Jeśli tak, połącz komputer "
             u"ponownie nowym kodem z panelu.",
         .phonePl = u"Zapytaj administratora, czy wymieniał certyfikat. Jeśli tak, połącz telefon "
                    u"ponownie nowym kodem QR."});
}

// Explains what a changed certificate can mean, naming both the harmless and the hostile cause. It
// also states as fact that the connection was stopped and nothing was sent, so it fits only where
// the certificate check came before any data went out.
QString DeviceCopy::linkCertificateChangedBody() const
{
    return pick(
        {.computerEn = u"It may be a server replacement, but also someone posing as the PBX. This "
                       u"computer stopped the connection and sent nothing.",
         .phoneEn =
             u"It may be a server replacement, but also someone posing as the PBX. The phone "
             u"stopped the connection and sent nothing.",
         .computerPl =
             u"To może być wymiana serwera, ale też próba podszycia się pod centralę. Komputer "
             u"wstrzymał połączenie i niczego nie wysłał.",
         .phonePl =
             u"To może być wymiana serwera, ale też próba podszycia się pod centralę. Telefon "
             u"wstrzymał połączenie i niczego nie wysłał."});
}

// Tells the user that the failure did not lead to an unencrypted attempt. Like
// linkCertificateChangedBody it asserts that nothing was sent, which holds only as long as the
// connection code has no plain HTTP fallback. Adding such a fallback would make this text untrue.
QString DeviceCopy::linkHttpsBody() const
{
    return pick(
        {.computerEn =
             u"The encrypted connection to the PBX does not work. This computer never falls "
             u"back to an unencrypted one, so it sent nothing.",
         .phoneEn =
             u"The encrypted connection to the PBX does not work. The phone never falls back to "
             u"an unencrypted one, so it sent nothing.",
         .computerPl = u"Połączenie szyfrowane z centralą nie działa. Komputer nie przejdzie na "
                       u"połączenie bez szyfrowania, więc niczego nie wysłał.",
         .phonePl =
             u"Połączenie szyfrowane z centralą nie działa. Telefon nie przejdzie na połączenie "
             u"bez szyfrowania, więc niczego nie wysłał."});
}

// Describes a lost connection that needs no action: calls and messages are said to return by
// themselves. It is therefore unsuited to certificate or pairing failures, which ask the user or
// the administrator to do something.
QString DeviceCopy::offlineBody() const
{
    return pick(
        {.computerEn =
             u"This computer cannot see the PBX. When the connection is back, calls and new "
             u"messages appear by themselves.",
         .phoneEn = u"The phone cannot see the PBX. When the connection is back, calls and new "
                    u"messages appear by themselves.",
         .computerPl =
             u"Komputer nie widzi centrali. Gdy połączenie wróci, rozmowy i nowe wiadomości "
             u"pojawią się same.",
         .phonePl = u"Telefon nie widzi centrali. Gdy połączenie wróci, rozmowy i nowe wiadomości "
                    u"pojawią się same."});
}

// Describes the trust decision before it happens, in the future sense: without a code, whatever
// certificate the first connection presents is accepted and remembered. With a code the
// certificate is checked at once, which is why the text recommends it. noticeFirstUseTrust is the
// counterpart for afterwards.
QString DeviceCopy::loginFirstUseTrust() const
{
    return pick(
        {.computerEn =
             u"Without a code from the panel this computer trusts this PBX's certificate on first "
             u"connection and remembers it. A code from the panel is safer because it checks the "
             u"certificate right away.",
         .phoneEn =
             u"Without a QR code this phone trusts this PBX's certificate on first connection and "
             u"remembers it. A QR code from the panel is safer because it checks the certificate "
             u"right "
             u"away.",
         .computerPl =
             u"Bez kodu z panelu komputer zaufa certyfikatowi tej centrali przy pierwszym "
             u"połączeniu i "
             u"zapamięta go. Kod z panelu jest pewniejszy, bo sprawdza certyfikat od razu.",
         .phonePl =
             u"Bez kodu QR telefon zaufa certyfikatowi tej centrali przy pierwszym połączeniu i "
             u"zapamięta go. Kod QR z panelu jest pewniejszy, bo sprawdza certyfikat od razu."});
}

// Reports the same decision as loginFirstUseTrust once it has been made, in the past tense. It is
// true only for a device that connected without a code. The last sentence names chat and files as
// the connections tied to the remembered certificate and leaves calls out.
QString DeviceCopy::noticeFirstUseTrust() const
{
    return pick(
        {.computerEn =
             u"This computer remembered the PBX certificate on its first connection because no "
             u"code "
             u"from the panel was used. From now on chat and files connect only to this PBX.",
         .phoneEn = u"This phone remembered the PBX certificate on its first connection because no "
                    u"QR code was "
                    u"used. From now on chat and files connect only to this PBX.",
         .computerPl = u"Ten komputer zapamiętał certyfikat centrali przy pierwszym połączeniu, bo "
                       u"nie użyto kodu "
                       u"z panelu. Od teraz czat i pliki łączą się tylko z tą centralą.",
         .phonePl = u"Ten telefon zapamiętał certyfikat centrali przy pierwszym połączeniu, bo nie "
                    u"użyto kodu "
                    u"QR. Od teraz czat i pliki łączą się tylko z tą centralą."});
}

// The partial form of linkCertificateChanged: chat and files are off while calls work. It mentions
// only the remembered certificate and not the pairing code as the thing that failed to match.
// Showing it when calls are down too would mislead the user.
QString DeviceCopy::collabLinkCertificateChanged() const
{
    // The Polish forms say "rozmowy telefoniczne" for calls, because "rozmowy" alone is also the
    // word these texts use for chat conversations, which are the part that is switched off here.
    return pick(
        {.computerEn =
             u"The PBX certificate does not match the one this computer remembers, so chat and "
             u"files "
             u"are off. Calls work as usual. Pair this computer again with a code from the panel.",
         .phoneEn =
             u"The PBX certificate does not match the one this phone remembers, so chat and files "
             u"are "
             u"off. Calls work as usual. Pair this phone again with a QR code from the panel.",
         .computerPl = u"Certyfikat centrali nie zgadza się z zapamiętanym na tym komputerze, więc "
                       u"czat i pliki "
                       u"są wyłączone. Rozmowy telefoniczne działają normalnie. Połącz komputer "
                       u"ponownie kodem z "
                       u"panelu.",
         .phonePl = u"Certyfikat centrali nie zgadza się z zapamiętanym na tym telefonie, więc "
                    u"czat i pliki są "
                    u"wyłączone. Rozmowy telefoniczne działają normalnie. Połącz telefon ponownie "
                    u"kodem QR z "
                    u"panelu."});
}

// Same split as in collabLinkCertificateChanged, calls working and chat and files off, but the
// cause lies with the PBX. No pairing step is offered; the administrator has to enable HTTPS
// before there is a certificate to verify.
QString DeviceCopy::collabLinkNoCertificate() const
{
    return pick(
        {.computerEn = u"The PBX has no certificate this computer can use to verify an encrypted "
                       u"connection, so chat and files are off. Calls work as usual. Ask your "
                       u"administrator to enable HTTPS on the PBX.",
         .phoneEn =
             u"The PBX has no certificate this phone can use to verify an encrypted connection, "
             u"so chat and files are off. Calls work as usual. Ask your administrator to enable "
             u"HTTPS on the PBX.",
         .computerPl =
             u"Centrala nie ma certyfikatu, którym ten komputer mógłby zweryfikować szyfrowane "
             u"połączenie, więc czat i pliki są wyłączone. Rozmowy telefoniczne działają "
             u"normalnie. Poproś administratora o włączenie HTTPS na centrali.",
         .phonePl = u"Centrala nie ma certyfikatu, którym telefon mógłby zweryfikować szyfrowane "
                    u"połączenie, więc czat i pliki są wyłączone. Rozmowy telefoniczne działają "
                    u"normalnie. Poproś administratora o włączenie HTTPS na centrali."});
}

// The first sentence states that the device is on the company network, so the text belongs after
// that has been established. The phone form says Wi-Fi, while the computer form says only network,
// which also covers a cable. The second sentence warns that an address reached in the office may
// not work elsewhere.
QString DeviceCopy::addressCheckNetwork() const
{
    return pick(
        {.computerEn = u"This computer is on the company network. Outside the office the PBX may "
                       u"be out of reach.",
         .phoneEn =
             u"The phone is on the company Wi-Fi. Outside the office the PBX may be out of reach.",
         .computerPl = u"Komputer jest w sieci firmy. Poza biurem centrala może być niedostępna.",
         .phonePl =
             u"Telefon jest w sieci Wi-Fi firmy. Poza biurem centrala może być niedostępna."});
}

// Asks for consent before an existing pairing is replaced, so it needs both the number in use and
// the number to switch to. With current "204" and newNumber "310" the English phone form reads
// "This phone is connected to number 204. Connect it to 310? The previous connection will be
// replaced."
QString DeviceCopy::pairLinkReplaces(const QString &current, const QString &newNumber) const
{
    // pick runs first, so the placeholders are filled only in the wording that was chosen. The
    // keys on the last line must match the names in braces in all four texts. The token is {new}
    // although the parameter is newNumber, because new is a reserved word in C++; renaming one
    // side means renaming the key as well.
    return fillPlaceholders(
        pick({.computerEn = u"This computer is connected to number {current}. Connect it to "
                            u"{new}? The previous connection will be replaced.",
              .phoneEn = u"This phone is connected to number {current}. Connect it to "
                         u"{new}? The previous connection will be replaced.",
              .computerPl = u"Ten komputer jest połączony z numerem {current}. Połączyć go z "
                            u"{new}? Poprzednie połączenie zostanie zastąpione.",
              .phonePl = u"Ten telefon jest połączony z numerem {current}. Połączyć go z "
                         u"{new}? Poprzednie połączenie zostanie zastąpione."}),
        {{u"current", current}, {u"new", newNumber}});
}

// The two devices are sent back by different routes. The computer form quotes the portal's choice,
// "Connect this computer" ("Połącz ten komputer"), so it has to follow the portal if that label
// changes. The phone form describes the step in general words and quotes nothing.
QString DeviceCopy::pairLinkExpired() const
{
    return pick(
        {.computerEn =
             u"The code in the link has expired. Go back to the portal and choose Connect this "
             u"computer again.",
         .phoneEn =
             u"The code in the link has expired. Go back to the employee portal and connect the "
             u"phone again.",
         .computerPl =
             u"Kod z linku wygasł. Wróć do portalu i wybierz Połącz ten komputer jeszcze raz.",
         .phonePl =
             u"Kod z linku wygasł. Wróć do portalu pracownika i połącz telefon jeszcze raz."});
}

// Names two causes, disconnection and expiry, without deciding between them, so one message serves
// both. The remedy is the same in either case.
QString DeviceCopy::sessionEnded() const
{
    return pick(
        {.computerEn = u"This computer was disconnected or its session expired. Connect it again.",
         .phoneEn = u"This phone was disconnected or its session expired. Connect it again.",
         .computerPl =
             u"Ten komputer został odłączony albo jego sesja wygasła. Połącz go ponownie.",
         .phonePl = u"Ten telefon został odłączony albo jego sesja wygasła. Połącz go ponownie."});
}

// The promise itself differs by device, not just the noun: a computer takes calls only while the
// app is running, a phone also when the app is closed. Copying one form over the other would make
// a false claim about incoming calls.
QString DeviceCopy::historyConnectingNote() const
{
    return pick(
        {.computerEn =
             u"Once this computer is connected, you can answer calls while Halvestra is running.",
         .phoneEn = u"Once the phone is connected, you can answer calls even with the app closed.",
         .computerPl = u"Gdy komputer się połączy, odbierzesz rozmowy, dopóki Halvestra działa.",
         .phonePl =
             u"Gdy telefon się połączy, odbierzesz rozmowy także przy zamkniętej aplikacji."});
}

// A short label for following the device's own language, hence no full stop. The computer form
// refers to the system and the phone form to the phone.
QString DeviceCopy::languageSystem() const
{
    return pick({.computerEn = u"Same as the system",
                 .phoneEn = u"Same as the phone",
                 .computerPl = u"Jak w systemie",
                 .phonePl = u"Jak w telefonie"});
}

// The same list is called "devices" on a computer and "phones and computers" on a phone. Both mean
// devices of either kind, so the phone form must not be shortened to phones alone.
QString DeviceCopy::devicesError() const
{
    return pick({.computerEn = u"Could not read the list of devices.",
                 .phoneEn = u"Could not read the list of phones and computers.",
                 .computerPl = u"Nie udało się odczytać listy urządzeń.",
                 .phonePl = u"Nie udało się odczytać listy telefonów i komputerów."});
}

// Speaks of disconnecting the device in the user's hands, not another entry of the list. A failure
// to disconnect some other device would need different words.
QString DeviceCopy::deviceDisconnectError() const
{
    return pick({.computerEn = u"Could not disconnect this computer. Try again.",
                 .phoneEn = u"Could not disconnect the phone. Try again.",
                 .computerPl = u"Nie udało się odłączyć komputera. Spróbuj ponownie.",
                 .phonePl = u"Nie udało się odłączyć telefonu. Spróbuj ponownie."});
}

// For a device that lacks the right to confirm or disconnect others. It names where this can be
// done: on a device with full access or in the employee portal. The computer form says "another
// computer" so that the user does not take the present one as a choice.
QString DeviceCopy::deviceTrustForbidden() const
{
    return pick(
        {.computerEn =
             u"This computer cannot confirm or disconnect other devices. Do it on a phone or "
             u"another computer with full access or in the employee portal.",
         .phoneEn = u"This phone cannot confirm or disconnect other devices. Do it on a phone or "
                    u"computer with full access or in the employee portal.",
         .computerPl =
             u"Ten komputer nie może potwierdzać ani odłączać innych urządzeń. Zrób to na "
             u"telefonie lub innym komputerze z pełnym dostępem albo w portalu pracownika.",
         .phonePl = u"Ten telefon nie może potwierdzać ani odłączać innych urządzeń. Zrób to na "
                    u"telefonie lub komputerze z pełnym dostępem albo w portalu pracownika."});
}

// Announces that content starts at a given date; with date "3.05" the English phone form reads
// "This phone sees chat and files from 3.05." The string is inserted as text, so formatting is up
// to the caller. Polish "od" takes the genitive, so a month written as a word must come as "maja",
// not "maj".
QString DeviceCopy::contentLimitedNotice(const QString &date) const
{
    return fillPlaceholders(pick({.computerEn = u"This computer sees chat and files from {date}.",
                                  .phoneEn = u"This phone sees chat and files from {date}.",
                                  .computerPl = u"Ten komputer widzi czat i pliki od {date}.",
                                  .phonePl = u"Ten telefon widzi czat i pliki od {date}."}),
                            {{u"date", date}});
}

// The wording for when there is no date to show. It refers to the moment of pairing instead, so no
// placeholder is left to fill.
QString DeviceCopy::contentLimitedNoticeUndated() const
{
    return pick(
        {.computerEn = u"This computer sees chat and files only from the time it was paired.",
         .phoneEn = u"This phone sees chat and files only from the time it was paired.",
         .computerPl = u"Ten komputer widzi czat i pliki tylko z czasu po sparowaniu.",
         .phonePl = u"Ten telefon widzi czat i pliki tylko z czasu po sparowaniu."});
}

// The general explanation of how older conversations become visible, naming all routes: a phone,
// another computer or the portal. The contentConfirm methods below narrow this down to the routes
// that a given user has.
QString DeviceCopy::contentLimitedNoticeBody() const
{
    // The phone forms do not name the phone: English says only "it" and Polish leaves the object
    // out. They rely on a line above, such as contentLimitedNotice, to have named it.
    return pick(
        {.computerEn = u"Older conversations appear once this computer is confirmed on your phone, "
                       u"another computer or in the employee portal.",
         .phoneEn =
             u"Older conversations appear once it is confirmed on another phone or computer, or "
             u"in the employee portal.",
         .computerPl =
             u"Starsze rozmowy pojawią się po potwierdzeniu tego komputera na Twoim telefonie, "
             u"innym komputerze albo w portalu pracownika.",
         .phonePl =
             u"Starsze rozmowy pojawią się po potwierdzeniu na innym telefonie lub komputerze "
             u"albo w portalu pracownika."});
}

// For users whose only route is the employee portal. No other device is mentioned, since pointing
// to one that cannot confirm would lead nowhere.
QString DeviceCopy::contentConfirmPortal() const
{
    return pick(
        {.computerEn =
             u"Older conversations appear once this computer is confirmed in the employee portal.",
         .phoneEn = u"Older conversations appear once it is confirmed in the employee portal.",
         .computerPl =
             u"Starsze rozmowy pojawią się po potwierdzeniu tego komputera w portalu pracownika.",
         .phonePl = u"Starsze rozmowy pojawią się po potwierdzeniu go w portalu pracownika."});
}

// For exactly one confirming device, known by name, and no portal. With device "Pixel" the English
// computer form ends in "confirmed on Pixel."
QString DeviceCopy::contentConfirmPhoneOne(const QString &device) const
{
    // The Polish texts put the noun "urządzeniu" before {device}. The noun carries the case
    // ending, so the device name can be inserted unchanged, whatever it is.
    return fillPlaceholders(
        pick({.computerEn =
                  u"Older conversations appear once this computer is confirmed on {device}.",
              .phoneEn = u"Older conversations appear once it is confirmed on {device}.",
              .computerPl = u"Starsze rozmowy pojawią się po potwierdzeniu tego komputera na "
                            u"urządzeniu {device}.",
              .phonePl =
                  u"Starsze rozmowy pojawią się po potwierdzeniu go na urządzeniu {device}."}),
        {{u"device", device}});
}

// For several confirming devices and no portal. The names arrive as one string, already joined by
// the caller, for example "Pixel, Laptop". The list follows a colon at the end of the sentence, so
// its length and separators do not disturb the grammar.
QString DeviceCopy::contentConfirmPhoneMany(const QString &devices) const
{
    // The key here is "devices", in the plural, unlike "device" in contentConfirmPhoneOne. Text
    // copied between the two methods needs its token changed, or the key no longer matches.
    return fillPlaceholders(pick({.computerEn = u"Older conversations appear once this computer is "
                                                u"confirmed on one of these devices: "
                                                u"{devices}.",
                                  .phoneEn = u"Older conversations appear once it is confirmed on "
                                             u"one of these devices: {devices}.",
                                  .computerPl = u"Starsze rozmowy pojawią się po potwierdzeniu "
                                                u"tego komputera na jednym z urządzeń: "
                                                u"{devices}.",
                                  .phonePl = u"Starsze rozmowy pojawią się po potwierdzeniu go na "
                                             u"jednym z urządzeń: {devices}."}),
                            {{u"devices", devices}});
}

// Stands in for contentConfirmPhoneOne and contentConfirmPhoneMany when there are no names to
// show. It describes the devices by what they need, full access, so the user can still tell which
// one to pick up.
QString DeviceCopy::contentConfirmPhoneUnnamed() const
{
    return pick(
        {.computerEn =
             u"Older conversations appear once this computer is confirmed on your phone or "
             u"another computer with full access.",
         .phoneEn = u"Older conversations appear once it is confirmed on another phone or computer "
                    u"with full access.",
         .computerPl =
             u"Starsze rozmowy pojawią się po potwierdzeniu tego komputera na Twoim telefonie "
             u"lub innym komputerze z pełnym dostępem.",
         .phonePl = u"Starsze rozmowy pojawią się po potwierdzeniu go na innym telefonie lub "
                    u"komputerze z pełnym dostępem."});
}

// One named device and the portal are both possible. The name comes in mid-sentence, followed by
// the portal, and Polish again has "urządzeniu" before it so that the name keeps its basic form.
QString DeviceCopy::contentConfirmBothOne(const QString &device) const
{
    return fillPlaceholders(
        pick({.computerEn = u"Older conversations appear once this computer is confirmed on "
                            u"{device} or in the employee portal.",
              .phoneEn = u"Older conversations appear once it is confirmed on {device} or "
                         u"in the employee portal.",
              .computerPl = u"Starsze rozmowy pojawią się po potwierdzeniu tego komputera na "
                            u"urządzeniu {device} albo w portalu pracownika.",
              .phonePl = u"Starsze rozmowy pojawią się po potwierdzeniu na urządzeniu "
                         u"{device} albo w portalu pracownika."}),
        {{u"device", device}});
}

// Several devices and the portal are both possible. The portal comes first here, the reverse of
// contentConfirmBothOne, so that the list can close the sentence after its colon; placed last, the
// portal would read as one more item of the list.
QString DeviceCopy::contentConfirmBothMany(const QString &devices) const
{
    return fillPlaceholders(
        pick({.computerEn = u"Older conversations appear once this computer is confirmed in "
                            u"the employee portal or on one of these devices: {devices}.",
              .phoneEn = u"Older conversations appear once it is confirmed in the employee "
                         u"portal or on one of these devices: {devices}.",
              .computerPl = u"Starsze rozmowy pojawią się po potwierdzeniu tego komputera w "
                            u"portalu pracownika albo na jednym z urządzeń: {devices}.",
              .phonePl = u"Starsze rozmowy pojawią się po potwierdzeniu w portalu "
                         u"pracownika albo na jednym z urządzeń: {devices}."}),
        {{u"devices", devices}});
}

// Heading for the case where the user has neither a confirming device nor portal access. It says
// what is hidden, including files and voice messages, and leaves the way out to
// contentConfirmNoneBody or its undated form.
QString DeviceCopy::contentConfirmNoneTitle() const
{
    return pick(
        {.computerEn =
             u"Older conversations, files and voice messages are hidden on this computer.",
         .phoneEn = u"Older conversations, files and voice messages are hidden on this phone.",
         .computerPl = u"Starsze rozmowy, pliki i wiadomości głosowe są na tym komputerze ukryte.",
         .phonePl = u"Starsze rozmowy, pliki i wiadomości głosowe są na tym telefonie ukryte."});
}

// Goes with contentConfirmNoneTitle. As no route is open yet, the first step is to ask the
// administrator for portal access, and confirming comes second. The date marks where visible
// content begins; it is inserted as given and must suit Polish "od", as in contentLimitedNotice.
QString DeviceCopy::contentConfirmNoneBody(const QString &date) const
{
    return fillPlaceholders(
        pick({.computerEn = u"Ask your administrator for access to the employee portal and "
                            u"confirm this computer there. You see everything from {date}.",
              .phoneEn = u"Ask your administrator for access to the employee portal and "
                         u"confirm this phone there. You see everything from {date}.",
              .computerPl = u"Poproś administratora o dostęp do portalu pracownika i "
                            u"potwierdź w nim ten komputer. Widzisz wszystko od {date}.",
              .phonePl = u"Poproś administratora o dostęp do portalu pracownika i "
                         u"potwierdź w nim ten telefon. Widzisz wszystko od {date}."}),
        {{u"date", date}});
}

// The same advice as contentConfirmNoneBody for when no date is known: the last sentence counts
// from the time of pairing. The instructions are otherwise identical, so a change to one text
// belongs in the other too.
QString DeviceCopy::contentConfirmNoneBodyUndated() const
{
    return pick(
        {.computerEn = u"Ask your administrator for access to the employee portal and confirm this "
                       u"computer there. You see everything from the time it was paired.",
         .phoneEn =
             u"Ask your administrator for access to the employee portal and confirm this phone "
             u"there. You see everything from the time it was paired.",
         .computerPl =
             u"Poproś administratora o dostęp do portalu pracownika i potwierdź w nim ten "
             u"komputer. Widzisz wszystko od chwili sparowania.",
         .phonePl = u"Poproś administratora o dostęp do portalu pracownika i potwierdź w nim ten "
                    u"telefon. Widzisz wszystko od chwili sparowania."});
}

// A one-line statement that names no route to confirmation. Unlike the contentConfirm texts it
// needs no knowledge of the user's other devices or portal access.
QString DeviceCopy::contentHiddenUntilConfirmed() const
{
    return pick(
        {.computerEn = u"Earlier conversations are hidden on this computer until it is confirmed.",
         .phoneEn = u"Earlier conversations are hidden on this phone until it is confirmed.",
         .computerPl = u"Wcześniejsze rozmowy są na tym komputerze ukryte do czasu potwierdzenia.",
         .phonePl = u"Wcześniejsze rozmowy są na tym telefonie ukryte do czasu potwierdzenia."});
}

// The message has to be stored on the device before it is sent, so a failed write means that it
// never left. The text says so plainly to let the user send again without fear of a duplicate. The
// advice to free space assumes that a lack of storage is the likely cause.
QString DeviceCopy::chatNotSaved() const
{
    return pick(
        {.computerEn =
             u"This computer could not store the message, so it was not sent. Free up disk "
             u"space and try again.",
         .phoneEn =
             u"The phone could not store the message, so it was not sent. Free up space on the "
             u"phone and try again.",
         .computerPl =
             u"Komputer nie zapisał wiadomości, więc jej nie wysłano. Zwolnij miejsce na dysku "
             u"i spróbuj ponownie.",
         .phonePl = u"Telefon nie zapisał wiadomości, więc jej nie wysłano. Zwolnij miejsce na "
                    u"telefonie i spróbuj ponownie."});
}

// For an attachment that was chosen earlier but whose file has since gone from the device. Adding
// it again is the only cure, as there is no longer a file to read. filesLocalFileMissing says the
// same for files, with "choose" in place of "add".
QString DeviceCopy::chatAttachmentLost() const
{
    return pick(
        {.computerEn = u"The attached file is no longer on this computer. Add it again.",
         .phoneEn = u"The attached file is no longer on this phone. Add it again.",
         .computerPl =
             u"Plik załącznika nie jest już dostępny na tym komputerze. Dodaj go ponownie.",
         .phonePl = u"Plik załącznika nie jest już dostępny na tym telefonie. Dodaj go ponownie."});
}

// Names the app as the one lacking access, since the permission is granted per app. As in
// errorMicrophone, the place to change it depends on the device.
QString DeviceCopy::chatVoiceDenied() const
{
    return pick(
        {.computerEn =
             u"Halvestra has no access to the microphone. Turn it on in the system settings.",
         .phoneEn = u"Halvestra has no access to the microphone. Turn it on in the phone settings.",
         .computerPl = u"Halvestra nie ma dostępu do mikrofonu. Włącz go w ustawieniach systemu.",
         .phonePl = u"Halvestra nie ma dostępu do mikrofonu. Włącz go w ustawieniach telefonu."});
}

// Says that the first message of a thread is not available on this device, and goes no further: it
// neither claims that the message was deleted nor offers a remedy, because the text cannot tell
// why it is absent.
QString DeviceCopy::threadGone() const
{
    return pick(
        {.computerEn = u"The message this thread started from is not available on this computer.",
         .phoneEn = u"The message this thread started from is not available on this phone.",
         .computerPl =
             u"Wiadomość, od której zaczął się ten wątek, nie jest dostępna na tym komputerze.",
         .phonePl =
             u"Wiadomość, od której zaczął się ten wątek, nie jest dostępna na tym telefonie."});
}

// The picker itself did not open, so no file has been chosen yet. The advice concerns the app's
// permissions, found in the system settings on a computer and in the phone settings on a phone.
QString DeviceCopy::filesPickerFailed() const
{
    return pick(
        {.computerEn =
             u"Could not open the file picker. Check the app's permissions in the system settings.",
         .phoneEn =
             u"Could not open the file picker. Check the app's permissions in the phone settings.",
         .computerPl =
             u"Nie udało się otworzyć wyboru plików. Sprawdź uprawnienia aplikacji w ustawieniach "
             u"systemu.",
         .phonePl =
             u"Nie udało się otworzyć wyboru plików. Sprawdź uprawnienia aplikacji w ustawieniach "
             u"telefonu."});
}

// Explains why a folder can be renamed but not moved, deleted or restored: it holds files from
// before pairing, which this device may not see. Those three actions would affect that hidden
// content, whereas a new name leaves it alone. Confirming the device lifts the limit.
QString DeviceCopy::filesFolderHoldsOlder() const
{
    // The phone forms ask for another of the user's phones, because a phone cannot be the one that
    // confirms itself. The computer forms can simply say "your phone".
    return pick(
        {.computerEn =
             u"This folder holds files from before this computer was paired, so here you can "
             u"only rename it. To move, delete or restore it, confirm this computer on your "
             u"phone or in the employee portal.",
         .phoneEn =
             u"This folder holds files from before this phone was paired, so here you can only "
             u"rename it. To move, delete or restore it, confirm this phone from another of "
             u"your phones or in the employee portal.",
         .computerPl =
             u"Ten folder zawiera pliki sprzed sparowania tego komputera, więc tutaj możesz "
             u"tylko zmienić jego nazwę. Aby go przenieść, usunąć lub przywrócić, potwierdź ten "
             u"komputer na swoim telefonie albo w portalu pracownika.",
         .phonePl =
             u"Ten folder zawiera pliki sprzed sparowania tego telefonu, więc tutaj możesz "
             u"tylko zmienić jego nazwę. Aby go przenieść, usunąć lub przywrócić, potwierdź ten "
             u"telefon na innym swoim telefonie albo w portalu pracownika."});
}

// The file is present but no installed app handles it, which is a different matter from
// filesLocalFileMissing. Choosing the file again would not help, so no such advice is given.
QString DeviceCopy::filesCannotOpen() const
{
    return pick({.computerEn = u"No app on this computer can open this file.",
                 .phoneEn = u"No app on this phone can open this file.",
                 .computerPl = u"Na tym komputerze nie ma aplikacji, która otworzy ten plik.",
                 .phonePl = u"Na tym telefonie nie ma aplikacji, która otworzy ten plik."});
}

// For a file that was picked from the device and is gone by the time it is needed. It has to be
// chosen again; a plain retry would look for the same missing file.
QString DeviceCopy::filesLocalFileMissing() const
{
    return pick({.computerEn = u"This file is no longer on this computer. Choose it again.",
                 .phoneEn = u"This file is no longer on the phone. Choose it again.",
                 .computerPl = u"Tego pliku nie ma już na komputerze. Wybierz go ponownie.",
                 .phonePl = u"Tego pliku nie ma już na telefonie. Wybierz go ponownie."});
}

// Shown where there are no files yet, as an invitation and not an error. The phone forms add a
// second way in, a photo of a document, which the computer forms do not offer, so the two cannot
// be merged by swapping the noun.
QString DeviceCopy::filesEmptyBody() const
{
    return pick({.computerEn = u"Upload a file from this computer.",
                 .phoneEn = u"Upload a file from the phone or add a photo of a document.",
                 .computerPl = u"Prześlij tu plik z komputera.",
                 .phonePl = u"Prześlij plik z telefonu albo dodaj zdjęcie dokumentu."});
}
} // namespace halvestra
