/*
 * Supplies the wording for connecting a device to the PBX: entering or pasting a pairing code,
 * rejecting bad codes and links, and confirming before the connection. Texts that differ between
 * computer and phone take a desktop flag and go through device(), or branch by hand when a value
 * must be inserted. The first-run texts lead the user through copying, pasting and reviewing a
 * code, and the confirmation texts belong to the step after that. Several sentences promise how
 * the application behaves, for example that nothing is sent before confirmation, so they must
 * change along with that behaviour.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::connectPbx() const
{
    return text({.en = u"PBX", .pl = u"Centrala"});
}

QString AppLocalizations::connectInternalNumber() const
{
    return text({.en = u"Internal number", .pl = u"Numer wewnętrzny"});
}

QString AppLocalizations::connectInsecureAddress() const
{
    // Names two conditions together, no encryption and an address outside the local network. It
    // does not fit an unencrypted address inside the local network.
    return text({.en = u"This address is not encrypted and is outside the local network. Use an "
                       u"HTTPS address.",
                 .pl = u"Ten adres nie jest szyfrowany i jest poza siecią lokalną. Użyj adresu "
                       u"HTTPS."});
}

QString AppLocalizations::pairingCodeOutdated() const
{
    // Says the code is of an older kind, not that it has expired or been used, and so asks for a
    // new code and not for another attempt.
    return text({.en = u"This is an older pairing code. Ask for a new one.",
                 .pl = u"To starszy kod parowania. Poproś o nowy kod."});
}

QString AppLocalizations::pairingCodeNotOurs() const
{
    return text({.en = u"This is not a Halvestra pairing code.",
                 .pl = u"To nie jest kod parowania Halvestra."});
}

QString AppLocalizations::pairingCodeNotOursPasted() const
{
    // Adds advice to copy the whole code again, which helps when part of a pasted code was lost.
    // pairingCodeNotOurs leaves that out, as it would make no sense for a code that was not
    // pasted.
    return text({.en = u"This is not a Halvestra pairing code. Copy the whole code again.",
                 .pl = u"To nie jest kod parowania Halvestra. Skopiuj cały kod jeszcze raz."});
}

QString AppLocalizations::pairLinkRejectedTitle() const
{
    return text({.en = u"This link can't be opened", .pl = u"Nie można otworzyć linku"});
}

QString AppLocalizations::pairLinkRejectedBody() const
{
    return text({.en = u"This link is not from Halvestra or is incomplete.",
                 .pl = u"Ten link nie pochodzi z Halvestra albo jest niepełny."});
}

QString AppLocalizations::pairLinkSentNothing() const
{
    // Reassures the user after a rejected link. It is true just if the link is checked before any
    // request goes out.
    return text({.en = u"The app sent nothing.", .pl = u"Aplikacja niczego nie wysłała."});
}

QString AppLocalizations::pairLinkClose() const
{
    return text({.en = u"Close", .pl = u"Zamknij"});
}

QString AppLocalizations::confirmTitle(bool desktop) const
{
    // Device kind and language give four wordings, so device() receives all of them at once. With
    // desktop true and Polish active the fitting text is "Połącz ten komputer"; with desktop false
    // and English it is "Connect this phone".
    return device(desktop, {.computerEn = u"Connect this computer",
                            .phoneEn = u"Connect this phone",
                            .computerPl = u"Połącz ten komputer",
                            .phonePl = u"Połącz ten telefon"});
}

QString AppLocalizations::confirmSubtitle(bool desktop) const
{
    // Promises that nothing is sent until the user confirms. Any request made while this step is
    // shown, even one to look up the code, would make the sentence false.
    return device(
        desktop,
        {.computerEn = u"Check the details from the code. This computer sends nothing until you "
                       u"confirm.",
         .phoneEn = u"Check what the code says. The phone sends nothing until you confirm.",
         .computerPl = u"Sprawdź dane z kodu. Komputer niczego nie wyśle, dopóki nie potwierdzisz.",
         .phonePl = u"Sprawdź dane z kodu. Telefon niczego nie wyśle, dopóki nie potwierdzisz."});
}

QString AppLocalizations::confirmOpenedFromPortal() const
{
    return text({.en = u"Opened from the employee portal", .pl = u"Otwarto z portalu pracownika"});
}

QString AppLocalizations::confirmWorksOnce() const
{
    // Tells the user that the code is used up by connecting; firstRunPasteStep says the same in
    // other words, so both depend on codes staying single-use.
    return text({.en = u"The code works once. After connecting it will not work again.",
                 .pl = u"Kod jest jednorazowy. Po połączeniu nie zadziała drugi raz."});
}

QString AppLocalizations::confirmRingsTogether(bool desktop, const QString &number) const
{
    // Branches by hand because the sentence contains {number}, and text() accepts an argument list
    // while the device() calls in this group pass none. The computer wording also adds the
    // condition that Halvestra must be running, which the phone wording does not have.
    if (desktop)
        return text({.en = u"This computer will ring together with the other devices of number "
                           u"{number} while Halvestra runs.",
                     .pl = u"Ten komputer będzie dzwonił razem z innymi urządzeniami numeru "
                           u"{number}, dopóki Halvestra działa."},
                    {{u"number", number}});
    // Reached for a phone. The number is inserted as passed, so "204" gives "the other devices of
    // number 204."
    return text({.en = u"This phone will ring together with the other devices of number {number}.",
                 .pl = u"Ten telefon będzie dzwonił razem z innymi urządzeniami numeru {number}."},
                {{u"number", number}});
}

QString AppLocalizations::confirmConnecting() const
{
    return text({.en = u"Connecting...", .pl = u"Łączenie..."});
}

QString AppLocalizations::confirmConnect(bool desktop) const
{
    return device(desktop, {.computerEn = u"Connect the computer",
                            .phoneEn = u"Connect phone",
                            .computerPl = u"Połącz komputer",
                            .phonePl = u"Połącz telefon"});
}

QString AppLocalizations::confirmAnotherCode(bool desktop) const
{
    // The verb differs along with the device: a computer user pastes a code, a phone user scans
    // one. The action behind the button has to match the same flag.
    return device(desktop, {.computerEn = u"Paste another code",
                            .phoneEn = u"Scan another code",
                            .computerPl = u"Wklej inny kod",
                            .phonePl = u"Zeskanuj inny kod"});
}

QString AppLocalizations::authFrameHeadline() const
{
    // Speaks of a computer and takes no desktop flag, so it does not suit a phone layout. The same
    // goes for authFrameBody.
    return text({.en = u"Your company phone on this computer",
                 .pl = u"Twój firmowy telefon na tym komputerze"});
}

QString AppLocalizations::authFrameBody() const
{
    // States where chat and files are kept and when the computer rings, so it depends on real
    // behaviour in the same way as the confirmation texts.
    return text({.en = u"This computer rings together with the other devices of your number while "
                       u"Halvestra runs. Chat and files stay on your company's PBX.",
                 .pl = u"Komputer dzwoni razem z innymi urządzeniami Twojego numeru, dopóki "
                       u"Halvestra działa. Czat i pliki zostają w centrali firmy."});
}

QString AppLocalizations::authFrameVersion(const QString &version) const
{
    return text({.en = u"Version {version}", .pl = u"Wersja {version}"}, {{u"version", version}});
}

QString AppLocalizations::firstRunStep() const
{
    // Both numbers are fixed in the text. Adding or removing a step means editing this sentence in
    // both languages.
    return text({.en = u"Step 1 of 2", .pl = u"Krok 1 z 2"});
}

QString AppLocalizations::firstRunTitle() const
{
    return text({.en = u"Paste the pairing code", .pl = u"Wklej kod parowania"});
}

QString AppLocalizations::firstRunLead() const
{
    // Directs the user by the names of a page, a card, a section and a button. Each has to match
    // the label on screen in the same language, or the directions lead nowhere. The button name
    // appears again as a window name in firstRunCopyStep, so a rename touches both.
    return text({.en = u"Copy the code in the employee portal, in the Phones and computers card on "
                       u"the Today page. Your administrator can copy it too: number page, "
                       u"Halvestra app section, Connect a phone or computer button.",
                 .pl = u"Kod skopiujesz w portalu pracownika, w karcie Telefony i komputery na "
                       u"stronie Dziś. Może go też skopiować administrator: strona numeru, sekcja "
                       u"Aplikacja Halvestra, przycisk Połącz telefon lub komputer."});
}

QString AppLocalizations::firstRunCodeLabel() const
{
    return text({.en = u"Pairing code", .pl = u"Kod parowania"});
}

QString AppLocalizations::firstRunCodeHint() const
{
    return text({.en = u"Paste the whole code here", .pl = u"Wklej tutaj cały kod"});
}

QString AppLocalizations::firstRunCheck() const
{
    return text({.en = u"Check the code", .pl = u"Sprawdź kod"});
}

QString AppLocalizations::firstRunPaste() const
{
    return text({.en = u"Paste from clipboard", .pl = u"Wklej ze schowka"});
}

QString AppLocalizations::firstRunCopyStep() const
{
    // First of three instructions, followed by firstRunPasteStep and firstRunReviewStep. The order
    // matters, since "Paste it here" in the next one refers to the code copied in this one.
    return text({.en = u"In the Connect a phone or computer window, choose Copy code.",
                 .pl = u"W oknie Połącz telefon lub komputer wybierz Kopiuj kod."});
}

QString AppLocalizations::firstRunPasteStep() const
{
    // "A few minutes" gives no exact figure, so small changes to the lifetime of a code need no
    // new wording.
    return text({.en = u"Paste it here. The code works once and expires after a few minutes.",
                 .pl = u"Wklej go tutaj. Kod działa raz i wygasa po kilku minutach."});
}

QString AppLocalizations::firstRunReviewStep() const
{
    // Announces the confirmation step, where the address and number from the code are shown before
    // connecting.
    return text({.en = u"You check the PBX address and the number before this computer connects.",
                 .pl = u"Sprawdzisz adres centrali i numer, zanim komputer się połączy."});
}

QString AppLocalizations::firstRunNoCode() const
{
    return text({.en = u"No code?", .pl = u"Nie masz kodu?"});
}

QString AppLocalizations::firstRunUseAddress() const
{
    // The way in for a user without a code; it reads as the answer to the question in
    // firstRunNoCode.
    return text({.en = u"Sign in with the PBX address", .pl = u"Zaloguj się adresem centrali"});
}

QString AppLocalizations::firstRunEmpty() const
{
    // Meant for an empty code field, so it just says what to paste. firstRunClipboardEmpty covers
    // the case where pasting found nothing.
    return text({.en = u"Paste the pairing code copied in the employee portal or by your "
                       u"administrator.",
                 .pl = u"Wklej kod parowania skopiowany w portalu pracownika albo przez "
                       u"administratora."});
}

QString AppLocalizations::firstRunClipboardEmpty() const
{
    // Explains how to get a code before trying again, because repeating the paste with an empty
    // clipboard would give the same result.
    return text({.en = u"The clipboard is empty. Copy the code in the employee portal or ask your "
                       u"administrator for it, then try again.",
                 .pl = u"Schowek jest pusty. Skopiuj kod w portalu pracownika albo poproś o niego "
                       u"administratora i spróbuj ponownie."});
}

} // namespace halvestra
