/*
 * Supplies the English and Polish wording for an incoming call card and for a small call window
 * that points back to the main one. Each method passes both wordings to text(), which returns the
 * finished string, and adds name and value pairs where a wording has placeholders. Numbers, dates
 * and times mostly arrive as ready text, so their formatting is the caller's job. Some results are
 * fragments meant to be appended to other text.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::desktopCardIncomingTo(const QString &number) const
{
    return text({.en = u"Incoming call to {number}", .pl = u"Połączenie przychodzące na {number}"},
                {{u"number", number}});
}

QString AppLocalizations::desktopCardNow() const
{
    return text({.en = u"now", .pl = u"teraz"});
}

// The leading comma and space belong to the text: it is appended straight after a name or similar,
// with no separator added by the caller.
QString AppLocalizations::desktopCardClient() const
{
    return text({.en = u", client", .pl = u", klient"});
}

QString AppLocalizations::desktopCardLastToday(const QString &time) const
{
    return text({.en = u"Last today at {time}", .pl = u"Ostatnio dziś o {time}"},
                {{u"time", time}});
}

QString AppLocalizations::desktopCardLastOn(const QString &date, const QString &time) const
{
    return text({.en = u"Last {date}, {time}", .pl = u"Ostatnio {date}, {time}"},
                {{u"date", date}, {u"time", time}});
}

// Another fragment that starts with its own comma. The values are printed as given, without
// carrying or padding: 2 and 5 give ", 2 min 5 s", while 0 and 75 give ", 0 min 75 s". The caller
// has to split the length so that seconds stay below 60.
QString AppLocalizations::desktopCardLastLength(qint64 minutes, qint64 seconds) const
{
    const QString m = QString::number(minutes);
    const QString s = QString::number(seconds);
    return text({.en = u", {m} min {s} s", .pl = u", {m} min {s} s"}, {{u"m", m}, {u"s", s}});
}

QString AppLocalizations::desktopCardDecline() const
{
    return text({.en = u"Decline", .pl = u"Odrzuć"});
}

QString AppLocalizations::desktopCardAnswer() const
{
    return text({.en = u"Answer", .pl = u"Odbierz"});
}

// Only words the hint, for example "Answer: Cmd Shift A" when mac is true. The shortcut itself is
// not set here, so a changed key binding needs a change in this text too.
QString AppLocalizations::desktopCardAnswerHint(bool mac) const
{
    // Both branches are string literals, which live for the whole program, so the view stays valid
    // without a copy.
    const QStringView keys = mac ? u"Cmd Shift A" : u"Ctrl Shift A";
    return text({.en = u"Answer: {keys}", .pl = u"Odbierz: {keys}"}, {{u"keys", keys}});
}

QString AppLocalizations::desktopCardSilence() const
{
    return text({.en = u"Silence the ring", .pl = u"Wycisz dzwonek"});
}

QString AppLocalizations::desktopMiniLine(const QString &number) const
{
    return text({.en = u"Line {number}", .pl = u"Linia {number}"}, {{u"number", number}});
}

QString AppLocalizations::desktopMiniOpenMain() const
{
    return text({.en = u"Open the main window", .pl = u"Otwórz okno główne"});
}

QString AppLocalizations::desktopMiniConnected() const
{
    return text({.en = u"Connected", .pl = u"Połączono"});
}

QString AppLocalizations::desktopMiniResume() const
{
    return text({.en = u"Resume", .pl = u"Wznów"});
}

// The same words stand in desktopDockMutedStrip(); change both to keep the two places alike.
QString AppLocalizations::desktopMiniMutedStrip() const
{
    return text({.en = u"Muted, the other side cannot hear you",
                 .pl = u"Wyciszono, rozmówca Cię nie słyszy"});
}

QString AppLocalizations::desktopMiniMute() const
{
    return text({.en = u"Mute", .pl = u"Wycisz"});
}

QString AppLocalizations::desktopMiniUnmute() const
{
    return text({.en = u"Unmute", .pl = u"Wyłącz wyciszenie"});
}

QString AppLocalizations::desktopMiniHold() const
{
    return text({.en = u"Hold", .pl = u"Zawieś"});
}

QString AppLocalizations::desktopMiniKeypad() const
{
    return text({.en = u"Keypad in the main window", .pl = u"Klawiatura w oknie głównym"});
}

QString AppLocalizations::desktopMiniTransfer() const
{
    return text({.en = u"Transfer in the main window", .pl = u"Przekaż w oknie głównym"});
}

QString AppLocalizations::desktopMiniEndCall() const
{
    return text({.en = u"End call", .pl = u"Zakończ"});
}

} // namespace halvestra
