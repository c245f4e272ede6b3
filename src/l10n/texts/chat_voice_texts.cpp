/*
 * Provides the wording for recording voice messages and for playing them in a bubble. Durations
 * and limits come in as finished strings and are inserted by placeholder name, so the caller
 * decides on their format. The recorder texts cover holding, locking, sending and reaching the
 * time limit; the playback texts cover position, total length and failure.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

// The recorder bar.

QString AppLocalizations::chatVoiceDeleteRecording() const
{
    return text({.en = u"Delete recording", .pl = u"Usuń nagranie"});
}

QString AppLocalizations::chatVoiceRecordingAt(const QString &time) const
{
    return text({.en = u"Recording, {time}", .pl = u"Nagrywanie, {time}"}, {{u"time", time}});
}

QString AppLocalizations::chatVoiceStopAndSend() const
{
    return text({.en = u"Stop and send recording", .pl = u"Zakończ i wyślij nagranie"});
}

QString AppLocalizations::chatVoiceLimitReached(const QString &minutes) const
{
    // The unit is part of the sentence, so pass the bare number: "5" gives "The recording reached
    // the 5 min limit." Passing "5 min" would repeat the unit. chatVoiceTapSend follows the same
    // rule and should be given the same limit.
    return text({.en = u"The recording reached the {m} min limit. Send it or delete it.",
                 .pl = u"Nagranie osiągnęło limit {m} min. Wyślij je albo usuń."},
                {{u"m", minutes}});
}

QString AppLocalizations::chatVoiceSlideToLock() const
{
    return text({.en = u"Slide up to keep recording without holding",
                 .pl = u"Przesuń w górę, aby nagrywać bez trzymania"});
}

QString AppLocalizations::chatVoiceTapSend(const QString &minutes) const
{
    return text({.en = u"Tap send to finish. At most {m} min.",
                 .pl = u"Dotknij przycisku wysyłania, aby zakończyć. Najdłużej {m} min."},
                {{u"m", minutes}});
}

// The voice message in a bubble.

QString AppLocalizations::chatVoicePlay() const
{
    return text({.en = u"Play voice message", .pl = u"Odtwórz wiadomość głosową"});
}

QString AppLocalizations::chatVoicePause() const
{
    return text({.en = u"Pause voice message", .pl = u"Wstrzymaj wiadomość głosową"});
}

QString AppLocalizations::chatVoicePlayed(const QString &position, const QString &total) const
{
    // Position comes first and total second; both are strings, so the compiler cannot catch a
    // swap. "0:12" and "0:40" give "Played 0:12 of 0:40".
    return text({.en = u"Played {position} of {total}", .pl = u"Odtworzono {position} z {total}"},
                {{u"position", position}, {u"total", total}});
}

QString AppLocalizations::chatVoiceMessage(const QString &total) const
{
    // Overload of chatVoiceMessage() that adds the length: "0:40" gives "Voice message, 0:40". The
    // caller's argument alone decides between them.
    return text({.en = u"Voice message, {total}", .pl = u"Wiadomość głosowa, {total}"},
                {{u"total", total}});
}

QString AppLocalizations::chatVoiceInCall() const
{
    // One text covers both recording and playback, so it can answer either action during a call.
    return text({.en = u"Voice messages cannot be recorded or played during a call.",
                 .pl = u"Podczas połączenia nie można nagrywać ani odtwarzać wiadomości "
                       u"głosowych."});
}

QString AppLocalizations::chatVoicePlayFailed() const
{
    return text({.en = u"The recording could not be played. Check the connection to the PBX and "
                       u"try again.",
                 .pl = u"Nie udało się odtworzyć nagrania. Sprawdź połączenie z centralą i "
                       u"spróbuj ponownie."});
}

} // namespace halvestra
