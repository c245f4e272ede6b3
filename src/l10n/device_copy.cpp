#include "l10n/device_copy.h"

#include "runtime/platform_capabilities.h"
#include "l10n/app_localizations.h"
#include "l10n/placeholders.h"

namespace halvestra {

DeviceCopy::DeviceCopy(const AppLocalizations &l10n, bool desktop)
    : m_l10n(&l10n)
    , m_desktop(desktop)
    , m_polish(dynamic_cast<const AppLocalizationsPl *>(&l10n) != nullptr)
{}

// The running system decides, read at each call; a capabilities value given to the provider
// container (as tests do for layouts) does not change the wording.
DeviceCopy AppLocalizations::onDevice() const
{
    return DeviceCopy(*this, PlatformCapabilities::current().isDesktop());
}

QString DeviceCopy::pick(QStringView computerEn, QStringView phoneEn, QStringView computerPl,
                         QStringView phonePl) const
{
    if (m_desktop)
        return (m_polish ? computerPl : computerEn).toString();
    return (m_polish ? phonePl : phoneEn).toString();
}

QString DeviceCopy::errorInsecureCalls() const
{
    return pick(u"The PBX did not give an encrypted, verified address for calls, so this computer "
                u"does not connect to it. Ask your administrator to check the PBX.",
                u"The PBX did not give an encrypted, verified address for calls, so the phone does "
                u"not connect to it. Ask your administrator to check the PBX.",
                u"Centrala nie podała szyfrowanego, zweryfikowanego adresu do rozmów, więc "
                u"komputer się z nią nie łączy. Poproś administratora o sprawdzenie centrali.",
                u"Centrala nie podała szyfrowanego, zweryfikowanego adresu do rozmów, więc telefon "
                u"się z nią nie łączy. Poproś administratora o sprawdzenie centrali.");
}

QString DeviceCopy::errorMicrophone() const
{
    return pick(u"No access to the microphone. Allow it in the system settings.",
                u"No access to the microphone. Allow it in the phone's Settings.",
                u"Brak dostępu do mikrofonu. Zezwól na niego w ustawieniach systemu.",
                u"Brak dostępu do mikrofonu. Zezwól na niego w ustawieniach telefonu.");
}

QString DeviceCopy::linkInsecureTransport() const
{
    return pick(u"The PBX accepts the app only over an encrypted connection. Pair this computer "
                u"again with a code from the panel.",
                u"The PBX accepts the app only over an encrypted connection. Pair this phone again "
                u"with a QR code from the panel.",
                u"Centrala przyjmuje aplikację tylko przez szyfrowane połączenie. Połącz komputer "
                u"ponownie kodem z panelu.",
                u"Centrala przyjmuje aplikację tylko przez szyfrowane połączenie. Połącz telefon "
                u"ponownie kodem QR z panelu.");
}

QString DeviceCopy::linkCertificateRejected() const
{
    return pick(
        u"The PBX presented a certificate this computer cannot verify, so the connection was "
        u"stopped. If the PBX address has changed, pair this computer again with a code from the "
        u"panel.",
        u"The PBX presented a certificate this phone cannot verify, so the connection was stopped. "
        u"If the PBX address has changed, pair this phone again with a QR code from the panel.",
        u"Centrala przedstawiła certyfikat, którego ten komputer nie może zweryfikować, więc "
        u"połączenie zostało przerwane. Jeśli adres centrali się zmienił, połącz komputer ponownie "
        u"kodem z panelu.",
        u"Centrala przedstawiła certyfikat, którego telefon nie może zweryfikować, więc połączenie "
        u"zostało przerwane. Jeśli adres centrali się zmienił, połącz telefon ponownie kodem QR z "
        u"panelu.");
}

QString DeviceCopy::linkGatewayCertificateRejected() const
{
    return pick(u"The PBX's gateway address presented a certificate this computer no longer "
                u"accepts, because it knows the PBX's own certificate. The connection was stopped. "
                u"This can happen after an older PBX version was restored. Ask your administrator "
                u"to update the PBX, or pair this computer again with a code from the panel.",
                u"The PBX's gateway address presented a certificate this phone no longer accepts, "
                u"because it knows the PBX's own certificate. The connection was stopped. This can "
                u"happen after an older PBX version was restored. Ask your administrator to update "
                u"the PBX, or pair this phone again with a QR code from the panel.",
                u"Przez bramę centrala przedstawiła certyfikat, którego ten komputer już nie "
                u"przyjmuje, bo zna jej własny certyfikat. Połączenie zostało przerwane. Tak bywa "
                u"po przywróceniu starszej wersji centrali. Poproś administratora o aktualizację "
                u"centrali albo połącz komputer ponownie kodem z panelu.",
                u"Przez bramę centrala przedstawiła certyfikat, którego ten telefon już nie "
                u"przyjmuje, bo zna jej własny certyfikat. Połączenie zostało przerwane. Tak bywa "
                u"po przywróceniu starszej wersji centrali. Poproś administratora o aktualizację "
                u"centrali albo połącz telefon ponownie kodem QR z panelu.");
}

QString DeviceCopy::linkHttpsUnreachable() const
{
    return pick(
        u"The PBX does not answer over an encrypted connection (HTTPS), and this computer does not "
        u"connect without encryption. Check that the computer is on the company network and try "
        u"again. If that does not help, ask your administrator to check the PBX.",
        u"The PBX does not answer over an encrypted connection (HTTPS), and this phone does not "
        u"connect without encryption. Check that the phone is on the company network and try "
        u"again. If that does not help, ask your administrator to check the PBX.",
        u"Centrala nie odpowiada na szyfrowanym połączeniu (HTTPS), a komputer nie łączy się bez "
        u"szyfrowania. Sprawdź, czy komputer jest w sieci firmy, i spróbuj ponownie. Jeśli to nie "
        u"pomoże, poproś administratora o sprawdzenie centrali.",
        u"Centrala nie odpowiada na szyfrowanym połączeniu (HTTPS), a telefon nie łączy się bez "
        u"szyfrowania. Sprawdź, czy telefon jest w sieci firmy, i spróbuj ponownie. Jeśli to nie "
        u"pomoże, poproś administratora o sprawdzenie centrali.");
}

QString DeviceCopy::linkCertificateChanged() const
{
    return pick(
        u"The PBX certificate does not match the code from the panel or the one this computer "
        u"remembers, so this computer will not connect to it. Pair this computer again with a code "
        u"from the panel.",
        u"The PBX certificate does not match the QR code or the one this phone remembers, so the "
        u"phone will not connect to it. Pair this phone again with a QR code from the panel.",
        u"Certyfikat centrali nie zgadza się z kodem z panelu ani z zapamiętanym na tym "
        u"komputerze, więc komputer się z nią nie połączy. Połącz komputer ponownie kodem z "
        u"panelu.",
        u"Certyfikat centrali nie zgadza się z kodem QR ani z zapamiętanym na tym telefonie, więc "
        u"telefon się z nią nie połączy. Połącz telefon ponownie kodem QR z panelu.");
}

QString DeviceCopy::linkNoCertificate() const
{
    return pick(
        u"The PBX has no certificate this computer can use to verify an encrypted connection, so "
        u"this computer will not connect to it. Ask your administrator to update the PBX.",
        u"The PBX has no certificate this phone can use to verify an encrypted connection, so the "
        u"phone will not connect to it. Ask your administrator to update the PBX.",
        u"Centrala nie ma certyfikatu, którym ten komputer mógłby zweryfikować szyfrowane "
        u"połączenie, więc komputer się z nią nie połączy. Poproś administratora o aktualizację "
        u"centrali.",
        u"Centrala nie ma certyfikatu, którym telefon mógłby zweryfikować szyfrowane połączenie, "
        u"więc telefon się z nią nie połączy. Poproś administratora o aktualizację centrali.");
}

QString DeviceCopy::linkCertificateAskAdmin() const
{
    return pick(u"Ask your administrator whether they replaced the certificate. If so, connect "
                u"this computer again with a new code from the panel.",
                u"Ask your administrator whether they replaced the certificate. If so, connect the "
                u"phone again with a new QR code.",
                u"Zapytaj administratora, czy wymieniał certyfikat. Jeśli tak, połącz komputer "
                u"ponownie nowym kodem z panelu.",
                u"Zapytaj administratora, czy wymieniał certyfikat. Jeśli tak, połącz telefon "
                u"ponownie nowym kodem QR.");
}

QString DeviceCopy::linkCertificateChangedBody() const
{
    return pick(u"It may be a server replacement, but also someone posing as the PBX. This "
                u"computer stopped the connection and sent nothing.",
                u"It may be a server replacement, but also someone posing as the PBX. The phone "
                u"stopped the connection and sent nothing.",
                u"To może być wymiana serwera, ale też próba podszycia się pod centralę. Komputer "
                u"wstrzymał połączenie i niczego nie wysłał.",
                u"To może być wymiana serwera, ale też próba podszycia się pod centralę. Telefon "
                u"wstrzymał połączenie i niczego nie wysłał.");
}

QString DeviceCopy::linkHttpsBody() const
{
    return pick(u"The encrypted connection to the PBX does not work. This computer never falls "
                u"back to an unencrypted one, so it sent nothing.",
                u"The encrypted connection to the PBX does not work. The phone never falls back to "
                u"an unencrypted one, so it sent nothing.",
                u"Połączenie szyfrowane z centralą nie działa. Komputer nie przejdzie na "
                u"połączenie bez szyfrowania, więc niczego nie wysłał.",
                u"Połączenie szyfrowane z centralą nie działa. Telefon nie przejdzie na połączenie "
                u"bez szyfrowania, więc niczego nie wysłał.");
}

QString DeviceCopy::offlineBody() const
{
    return pick(u"This computer cannot see the PBX. When the connection is back, calls and new "
                u"messages appear by themselves.",
                u"The phone cannot see the PBX. When the connection is back, calls and new "
                u"messages appear by themselves.",
                u"Komputer nie widzi centrali. Gdy połączenie wróci, rozmowy i nowe wiadomości "
                u"pojawią się same.",
                u"Telefon nie widzi centrali. Gdy połączenie wróci, rozmowy i nowe wiadomości "
                u"pojawią się same.");
}

QString DeviceCopy::loginFirstUseTrust() const
{
    return pick(
        u"Without a code from the panel this computer trusts this PBX's certificate on first "
        u"connection and remembers it. A code from the panel is safer because it checks the "
        u"certificate right away.",
        u"Without a QR code this phone trusts this PBX's certificate on first connection and "
        u"remembers it. A QR code from the panel is safer because it checks the certificate right "
        u"away.",
        u"Bez kodu z panelu komputer zaufa certyfikatowi tej centrali przy pierwszym połączeniu i "
        u"zapamięta go. Kod z panelu jest pewniejszy, bo sprawdza certyfikat od razu.",
        u"Bez kodu QR telefon zaufa certyfikatowi tej centrali przy pierwszym połączeniu i "
        u"zapamięta go. Kod QR z panelu jest pewniejszy, bo sprawdza certyfikat od razu.");
}

QString DeviceCopy::noticeFirstUseTrust() const
{
    return pick(
        u"This computer remembered the PBX certificate on its first connection because no code "
        u"from the panel was used. From now on chat and files connect only to this PBX.",
        u"This phone remembered the PBX certificate on its first connection because no QR code was "
        u"used. From now on chat and files connect only to this PBX.",
        u"Ten komputer zapamiętał certyfikat centrali przy pierwszym połączeniu, bo nie użyto kodu "
        u"z panelu. Od teraz czat i pliki łączą się tylko z tą centralą.",
        u"Ten telefon zapamiętał certyfikat centrali przy pierwszym połączeniu, bo nie użyto kodu "
        u"QR. Od teraz czat i pliki łączą się tylko z tą centralą.");
}

QString DeviceCopy::collabLinkCertificateChanged() const
{
    return pick(
        u"The PBX certificate does not match the one this computer remembers, so chat and files "
        u"are off. Calls work as usual. Pair this computer again with a code from the panel.",
        u"The PBX certificate does not match the one this phone remembers, so chat and files are "
        u"off. Calls work as usual. Pair this phone again with a QR code from the panel.",
        u"Certyfikat centrali nie zgadza się z zapamiętanym na tym komputerze, więc czat i pliki "
        u"są wyłączone. Rozmowy telefoniczne działają normalnie. Połącz komputer ponownie kodem z "
        u"panelu.",
        u"Certyfikat centrali nie zgadza się z zapamiętanym na tym telefonie, więc czat i pliki są "
        u"wyłączone. Rozmowy telefoniczne działają normalnie. Połącz telefon ponownie kodem QR z "
        u"panelu.");
}

QString DeviceCopy::collabLinkNoCertificate() const
{
    return pick(u"The PBX has no certificate this computer can use to verify an encrypted "
                u"connection, so chat and files are off. Calls work as usual. Ask your "
                u"administrator to enable HTTPS on the PBX.",
                u"The PBX has no certificate this phone can use to verify an encrypted connection, "
                u"so chat and files are off. Calls work as usual. Ask your administrator to enable "
                u"HTTPS on the PBX.",
                u"Centrala nie ma certyfikatu, którym ten komputer mógłby zweryfikować szyfrowane "
                u"połączenie, więc czat i pliki są wyłączone. Rozmowy telefoniczne działają "
                u"normalnie. Poproś administratora o włączenie HTTPS na centrali.",
                u"Centrala nie ma certyfikatu, którym telefon mógłby zweryfikować szyfrowane "
                u"połączenie, więc czat i pliki są wyłączone. Rozmowy telefoniczne działają "
                u"normalnie. Poproś administratora o włączenie HTTPS na centrali.");
}

QString DeviceCopy::addressCheckNetwork() const
{
    return pick(
        u"This computer is on the company network. Outside the office the PBX may be out of reach.",
        u"The phone is on the company Wi-Fi. Outside the office the PBX may be out of reach.",
        u"Komputer jest w sieci firmy. Poza biurem centrala może być niedostępna.",
        u"Telefon jest w sieci Wi-Fi firmy. Poza biurem centrala może być niedostępna.");
}

QString DeviceCopy::pairLinkReplaces(const QString &current, const QString &newNumber) const
{
    return fillPlaceholders(pick(u"This computer is connected to number {current}. Connect it to "
                                 u"{new}? The previous connection will be replaced.",
                                 u"This phone is connected to number {current}. Connect it to "
                                 u"{new}? The previous connection will be replaced.",
                                 u"Ten komputer jest połączony z numerem {current}. Połączyć go z "
                                 u"{new}? Poprzednie połączenie zostanie zastąpione.",
                                 u"Ten telefon jest połączony z numerem {current}. Połączyć go z "
                                 u"{new}? Poprzednie połączenie zostanie zastąpione."),
                            {{u"current", current}, {u"new", newNumber}});
}

QString DeviceCopy::pairLinkExpired() const
{
    return pick(u"The code in the link has expired. Go back to the portal and choose Connect this "
                u"computer again.",
                u"The code in the link has expired. Go back to the employee portal and connect the "
                u"phone again.",
                u"Kod z linku wygasł. Wróć do portalu i wybierz Połącz ten komputer jeszcze raz.",
                u"Kod z linku wygasł. Wróć do portalu pracownika i połącz telefon jeszcze raz.");
}

QString DeviceCopy::sessionEnded() const
{
    return pick(u"This computer was disconnected or its session expired. Connect it again.",
                u"This phone was disconnected or its session expired. Connect it again.",
                u"Ten komputer został odłączony albo jego sesja wygasła. Połącz go ponownie.",
                u"Ten telefon został odłączony albo jego sesja wygasła. Połącz go ponownie.");
}

QString DeviceCopy::historyConnectingNote() const
{
    return pick(
        u"Once this computer is connected, you can answer calls while Halvestra is running.",
        u"Once the phone is connected, you can answer calls even with the app closed.",
        u"Gdy komputer się połączy, odbierzesz rozmowy, dopóki Halvestra działa.",
        u"Gdy telefon się połączy, odbierzesz rozmowy także przy zamkniętej aplikacji.");
}

QString DeviceCopy::languageSystem() const
{
    return pick(u"Same as the system", u"Same as the phone", u"Jak w systemie", u"Jak w telefonie");
}

QString DeviceCopy::devicesError() const
{
    return pick(u"Could not read the list of devices.",
                u"Could not read the list of phones and computers.",
                u"Nie udało się odczytać listy urządzeń.",
                u"Nie udało się odczytać listy telefonów i komputerów.");
}

QString DeviceCopy::deviceDisconnectError() const
{
    return pick(u"Could not disconnect this computer. Try again.",
                u"Could not disconnect the phone. Try again.",
                u"Nie udało się odłączyć komputera. Spróbuj ponownie.",
                u"Nie udało się odłączyć telefonu. Spróbuj ponownie.");
}

QString DeviceCopy::deviceTrustForbidden() const
{
    return pick(u"This computer cannot confirm or disconnect other devices. Do it on a phone or "
                u"another computer with full access or in the employee portal.",
                u"This phone cannot confirm or disconnect other devices. Do it on a phone or "
                u"computer with full access or in the employee portal.",
                u"Ten komputer nie może potwierdzać ani odłączać innych urządzeń. Zrób to na "
                u"telefonie lub innym komputerze z pełnym dostępem albo w portalu pracownika.",
                u"Ten telefon nie może potwierdzać ani odłączać innych urządzeń. Zrób to na "
                u"telefonie lub komputerze z pełnym dostępem albo w portalu pracownika.");
}

QString DeviceCopy::contentLimitedNotice(const QString &date) const
{
    return fillPlaceholders(pick(u"This computer sees chat and files from {date}.",
                                 u"This phone sees chat and files from {date}.",
                                 u"Ten komputer widzi czat i pliki od {date}.",
                                 u"Ten telefon widzi czat i pliki od {date}."),
                            {{u"date", date}});
}

QString DeviceCopy::contentLimitedNoticeUndated() const
{
    return pick(u"This computer sees chat and files only from the time it was paired.",
                u"This phone sees chat and files only from the time it was paired.",
                u"Ten komputer widzi czat i pliki tylko z czasu po sparowaniu.",
                u"Ten telefon widzi czat i pliki tylko z czasu po sparowaniu.");
}

QString DeviceCopy::contentLimitedNoticeBody() const
{
    return pick(u"Older conversations appear once this computer is confirmed on your phone, "
                u"another computer or in the employee portal.",
                u"Older conversations appear once it is confirmed on another phone or computer, or "
                u"in the employee portal.",
                u"Starsze rozmowy pojawią się po potwierdzeniu tego komputera na Twoim telefonie, "
                u"innym komputerze albo w portalu pracownika.",
                u"Starsze rozmowy pojawią się po potwierdzeniu na innym telefonie lub komputerze "
                u"albo w portalu pracownika.");
}

QString DeviceCopy::contentConfirmPortal() const
{
    return pick(
        u"Older conversations appear once this computer is confirmed in the employee portal.",
        u"Older conversations appear once it is confirmed in the employee portal.",
        u"Starsze rozmowy pojawią się po potwierdzeniu tego komputera w portalu pracownika.",
        u"Starsze rozmowy pojawią się po potwierdzeniu go w portalu pracownika.");
}

QString DeviceCopy::contentConfirmPhoneOne(const QString &device) const
{
    return fillPlaceholders(
        pick(u"Older conversations appear once this computer is confirmed on {device}.",
             u"Older conversations appear once it is confirmed on {device}.",
             u"Starsze rozmowy pojawią się po potwierdzeniu tego komputera na urządzeniu {device}.",
             u"Starsze rozmowy pojawią się po potwierdzeniu go na urządzeniu {device}."),
        {{u"device", device}});
}

QString DeviceCopy::contentConfirmPhoneMany(const QString &devices) const
{
    return fillPlaceholders(
        pick(u"Older conversations appear once this computer is confirmed on one of these devices: "
             u"{devices}.",
             u"Older conversations appear once it is confirmed on one of these devices: {devices}.",
             u"Starsze rozmowy pojawią się po potwierdzeniu tego komputera na jednym z urządzeń: "
             u"{devices}.",
             u"Starsze rozmowy pojawią się po potwierdzeniu go na jednym z urządzeń: {devices}."),
        {{u"devices", devices}});
}

QString DeviceCopy::contentConfirmPhoneUnnamed() const
{
    return pick(u"Older conversations appear once this computer is confirmed on your phone or "
                u"another computer with full access.",
                u"Older conversations appear once it is confirmed on another phone or computer "
                u"with full access.",
                u"Starsze rozmowy pojawią się po potwierdzeniu tego komputera na Twoim telefonie "
                u"lub innym komputerze z pełnym dostępem.",
                u"Starsze rozmowy pojawią się po potwierdzeniu go na innym telefonie lub "
                u"komputerze z pełnym dostępem.");
}

QString DeviceCopy::contentConfirmBothOne(const QString &device) const
{
    return fillPlaceholders(pick(u"Older conversations appear once this computer is confirmed on "
                                 u"{device} or in the employee portal.",
                                 u"Older conversations appear once it is confirmed on {device} or "
                                 u"in the employee portal.",
                                 u"Starsze rozmowy pojawią się po potwierdzeniu tego komputera na "
                                 u"urządzeniu {device} albo w portalu pracownika.",
                                 u"Starsze rozmowy pojawią się po potwierdzeniu na urządzeniu "
                                 u"{device} albo w portalu pracownika."),
                            {{u"device", device}});
}

QString DeviceCopy::contentConfirmBothMany(const QString &devices) const
{
    return fillPlaceholders(pick(u"Older conversations appear once this computer is confirmed in "
                                 u"the employee portal or on one of these devices: {devices}.",
                                 u"Older conversations appear once it is confirmed in the employee "
                                 u"portal or on one of these devices: {devices}.",
                                 u"Starsze rozmowy pojawią się po potwierdzeniu tego komputera w "
                                 u"portalu pracownika albo na jednym z urządzeń: {devices}.",
                                 u"Starsze rozmowy pojawią się po potwierdzeniu w portalu "
                                 u"pracownika albo na jednym z urządzeń: {devices}."),
                            {{u"devices", devices}});
}

QString DeviceCopy::contentConfirmNoneTitle() const
{
    return pick(u"Older conversations, files and voice messages are hidden on this computer.",
                u"Older conversations, files and voice messages are hidden on this phone.",
                u"Starsze rozmowy, pliki i wiadomości głosowe są na tym komputerze ukryte.",
                u"Starsze rozmowy, pliki i wiadomości głosowe są na tym telefonie ukryte.");
}

QString DeviceCopy::contentConfirmNoneBody(const QString &date) const
{
    return fillPlaceholders(pick(u"Ask your administrator for access to the employee portal and "
                                 u"confirm this computer there. You see everything from {date}.",
                                 u"Ask your administrator for access to the employee portal and "
                                 u"confirm this phone there. You see everything from {date}.",
                                 u"Poproś administratora o dostęp do portalu pracownika i "
                                 u"potwierdź w nim ten komputer. Widzisz wszystko od {date}.",
                                 u"Poproś administratora o dostęp do portalu pracownika i "
                                 u"potwierdź w nim ten telefon. Widzisz wszystko od {date}."),
                            {{u"date", date}});
}

QString DeviceCopy::contentConfirmNoneBodyUndated() const
{
    return pick(u"Ask your administrator for access to the employee portal and confirm this "
                u"computer there. You see everything from the time it was paired.",
                u"Ask your administrator for access to the employee portal and confirm this phone "
                u"there. You see everything from the time it was paired.",
                u"Poproś administratora o dostęp do portalu pracownika i potwierdź w nim ten "
                u"komputer. Widzisz wszystko od chwili sparowania.",
                u"Poproś administratora o dostęp do portalu pracownika i potwierdź w nim ten "
                u"telefon. Widzisz wszystko od chwili sparowania.");
}

QString DeviceCopy::contentHiddenUntilConfirmed() const
{
    return pick(u"Earlier conversations are hidden on this computer until it is confirmed.",
                u"Earlier conversations are hidden on this phone until it is confirmed.",
                u"Wcześniejsze rozmowy są na tym komputerze ukryte do czasu potwierdzenia.",
                u"Wcześniejsze rozmowy są na tym telefonie ukryte do czasu potwierdzenia.");
}

QString DeviceCopy::chatNotSaved() const
{
    return pick(u"This computer could not store the message, so it was not sent. Free up disk "
                u"space and try again.",
                u"The phone could not store the message, so it was not sent. Free up space on the "
                u"phone and try again.",
                u"Komputer nie zapisał wiadomości, więc jej nie wysłano. Zwolnij miejsce na dysku "
                u"i spróbuj ponownie.",
                u"Telefon nie zapisał wiadomości, więc jej nie wysłano. Zwolnij miejsce na "
                u"telefonie i spróbuj ponownie.");
}

QString DeviceCopy::chatAttachmentLost() const
{
    return pick(u"The attached file is no longer on this computer. Add it again.",
                u"The attached file is no longer on this phone. Add it again.",
                u"Plik załącznika nie jest już dostępny na tym komputerze. Dodaj go ponownie.",
                u"Plik załącznika nie jest już dostępny na tym telefonie. Dodaj go ponownie.");
}

QString DeviceCopy::chatVoiceDenied() const
{
    return pick(u"Halvestra has no access to the microphone. Turn it on in the system settings.",
                u"Halvestra has no access to the microphone. Turn it on in the phone settings.",
                u"Halvestra nie ma dostępu do mikrofonu. Włącz go w ustawieniach systemu.",
                u"Halvestra nie ma dostępu do mikrofonu. Włącz go w ustawieniach telefonu.");
}

QString DeviceCopy::threadGone() const
{
    return pick(u"The message this thread started from is not available on this computer.",
                u"The message this thread started from is not available on this phone.",
                u"Wiadomość, od której zaczął się ten wątek, nie jest dostępna na tym komputerze.",
                u"Wiadomość, od której zaczął się ten wątek, nie jest dostępna na tym telefonie.");
}

QString DeviceCopy::filesPickerFailed() const
{
    return pick(
        u"Could not open the file picker. Check the app's permissions in the system settings.",
        u"Could not open the file picker. Check the app's permissions in the phone settings.",
        u"Nie udało się otworzyć wyboru plików. Sprawdź uprawnienia aplikacji w ustawieniach "
        u"systemu.",
        u"Nie udało się otworzyć wyboru plików. Sprawdź uprawnienia aplikacji w ustawieniach "
        u"telefonu.");
}

QString DeviceCopy::filesFolderHoldsOlder() const
{
    return pick(u"This folder holds files from before this computer was paired, so here you can "
                u"only rename it. To move, delete or restore it, confirm this computer on your "
                u"phone or in the employee portal.",
                u"This folder holds files from before this phone was paired, so here you can only "
                u"rename it. To move, delete or restore it, confirm this phone from another of "
                u"your phones or in the employee portal.",
                u"Ten folder zawiera pliki sprzed sparowania tego komputera, więc tutaj możesz "
                u"tylko zmienić jego nazwę. Aby go przenieść, usunąć lub przywrócić, potwierdź ten "
                u"komputer na swoim telefonie albo w portalu pracownika.",
                u"Ten folder zawiera pliki sprzed sparowania tego telefonu, więc tutaj możesz "
                u"tylko zmienić jego nazwę. Aby go przenieść, usunąć lub przywrócić, potwierdź ten "
                u"telefon na innym swoim telefonie albo w portalu pracownika.");
}

QString DeviceCopy::filesCannotOpen() const
{
    return pick(u"No app on this computer can open this file.",
                u"No app on this phone can open this file.",
                u"Na tym komputerze nie ma aplikacji, która otworzy ten plik.",
                u"Na tym telefonie nie ma aplikacji, która otworzy ten plik.");
}

QString DeviceCopy::filesLocalFileMissing() const
{
    return pick(u"This file is no longer on this computer. Choose it again.",
                u"This file is no longer on the phone. Choose it again.",
                u"Tego pliku nie ma już na komputerze. Wybierz go ponownie.",
                u"Tego pliku nie ma już na telefonie. Wybierz go ponownie.");
}

QString DeviceCopy::filesEmptyBody() const
{
    return pick(u"Upload a file from this computer.",
                u"Upload a file from the phone or add a photo of a document.",
                u"Prześlij tu plik z komputera.",
                u"Prześlij plik z telefonu albo dodaj zdjęcie dokumentu.");
}
} // namespace halvestra
