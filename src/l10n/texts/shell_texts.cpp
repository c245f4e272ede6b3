/*
 * Supplies the labels of the main tabs and of the sections under calls, together with short texts
 * on whether the phone is ready, connecting or off. Both languages are passed to text() as a pair,
 * and one text also inserts a number. The methods that start with "phone" belong to the same class
 * as those in phone_texts.cpp, so a new one must not repeat a signature from there.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::shellTabChat() const
{
    return text({.en = u"Chat", .pl = u"Czat"});
}

QString AppLocalizations::shellTabCalls() const
{
    return text({.en = u"Calls", .pl = u"Połączenia"});
}

QString AppLocalizations::shellTabContacts() const
{
    return text({.en = u"Contacts", .pl = u"Kontakty"});
}

QString AppLocalizations::shellTabFiles() const
{
    return text({.en = u"Files", .pl = u"Pliki"});
}

QString AppLocalizations::shellTabAccount() const
{
    return text({.en = u"Account", .pl = u"Konto"});
}

QString AppLocalizations::shellCallsHistory() const
{
    return text({.en = u"History", .pl = u"Historia"});
}

QString AppLocalizations::shellCallsKeypad() const
{
    return text({.en = u"Keypad", .pl = u"Klawiatura"});
}

QString AppLocalizations::shellCallsConferences() const
{
    return text({.en = u"Conferences", .pl = u"Konferencje"});
}

QString AppLocalizations::shellCallsVoicemail() const
{
    return text({.en = u"Voicemail", .pl = u"Poczta"});
}

QString AppLocalizations::shellCallsQueues() const
{
    return text({.en = u"Queues", .pl = u"Kolejki"});
}

QString AppLocalizations::shellNewConversation() const
{
    return text({.en = u"New conversation", .pl = u"Nowa rozmowa"});
}

QString AppLocalizations::phoneReadyForCalls() const
{
    return text({.en = u"Ready for calls", .pl = u"Gotowy do rozmów"});
}

// With "204" the text reads "Ready for calls, number 204". An empty number would leave the
// sentence ending in "number", so phoneReadyForCalls is the form for that case.
QString AppLocalizations::phoneReadyForCallsNumber(const QString &number) const
{
    return text(
        {.en = u"Ready for calls, number {number}", .pl = u"Gotowy do rozmów, numer {number}"},
        {{u"number", number}});
}

// Names the PBX as the target, while phoneConnecting shows a bare "Connecting...". The names are
// easy to mix up.
QString AppLocalizations::phoneConnectingToPbx() const
{
    return text({.en = u"Connecting to the PBX...", .pl = u"Łączenie z centralą..."});
}

QString AppLocalizations::phoneOff() const
{
    return text({.en = u"Phone is off", .pl = u"Telefon wyłączony"});
}

QString AppLocalizations::phoneConnected() const
{
    return text({.en = u"Connected", .pl = u"Połączono"});
}

QString AppLocalizations::phoneReadyDetail() const
{
    return text({.en = u"You can take calls while the app is open.",
                 .pl = u"Odbieranie działa, gdy aplikacja jest otwarta."});
}

} // namespace halvestra
