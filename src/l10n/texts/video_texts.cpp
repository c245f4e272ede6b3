/*
 * Supplies the wording of video calls in English and Polish: button labels, status lines, notices
 * and the reasons why video is unavailable. Each method returns the result of one call that
 * receives both translations, plus a list of placeholder names and values when the sentence
 * carries a name or a time. Nearly all go through text(); the camera access message needs
 * different words on a computer and on a phone and goes through device(). The methods change no
 * state and do not call each other, so their order does not matter.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::callVideo() const
{
    return text({.en = u"Video", .pl = u"Wideo"});
}

// The Polish literal holds letters beyond ASCII, so the source has to stay in the encoding the
// compiler expects, or the label comes out garbled.
QString AppLocalizations::callAskForVideo() const
{
    return text({.en = u"Ask for video", .pl = u"Poproś o wideo"});
}

QString AppLocalizations::callVideoUnavailable() const
{
    return text({.en = u"Video unavailable", .pl = u"Wideo niedostępne"});
}

QString AppLocalizations::videoOtherCameraOff() const
{
    return text(
        {.en = u"The other person's camera is off", .pl = u"Kamera rozmówcy jest wyłączona"});
}

// The placeholder is tied to its value by spelling alone: renaming {name} means changing it in
// both translations and in the list. With "Reception" the English reads "Camera picture:
// Reception".
QString AppLocalizations::videoCameraPicture(const QString &name) const
{
    return text({.en = u"Camera picture: {name}", .pl = u"Obraz z kamery: {name}"},
                {{u"name", name}});
}

// The time arrives as finished text, so its format is the caller's choice: "1:05" gives "Video,
// 1:05".
QString AppLocalizations::videoStatus(const QString &elapsed) const
{
    return text({.en = u"Video, {elapsed}", .pl = u"Wideo, {elapsed}"}, {{u"elapsed", elapsed}});
}

QString AppLocalizations::videoNotRecorded() const
{
    return text({.en = u"The picture is not recorded", .pl = u"Obraz nie jest nagrywany"});
}

QString AppLocalizations::videoWeakLink() const
{
    // Adjacent literals are joined with nothing between them, so each piece that continues must
    // end in its own space; without it "comes " and "first" would run together.
    return text({.en = u"Weak connection. The other person's picture is paused so the voice comes "
                       u"first. It comes back by itself when the connection improves.",
                 .pl = u"Słabe łącze. Obraz rozmówcy jest wstrzymany, dźwięk ma pierwszeństwo. "
                       u"Wróci sam, gdy łącze się poprawi."});
}

// Names what a press will do, not the present state, so it belongs to a microphone that is on.
// videoUnmuteMicrophone() is the label for the opposite state.
QString AppLocalizations::videoMuteMicrophone() const
{
    return text({.en = u"Mute microphone", .pl = u"Wycisz mikrofon"});
}

QString AppLocalizations::videoUnmuteMicrophone() const
{
    return text({.en = u"Unmute microphone", .pl = u"Włącz mikrofon"});
}

// An action for a camera that is on; the state itself is worded by videoCameraOff().
QString AppLocalizations::videoTurnCameraOff() const
{
    return text({.en = u"Turn camera off", .pl = u"Wyłącz kamerę"});
}

QString AppLocalizations::videoTurnCameraOn() const
{
    return text({.en = u"Turn on camera", .pl = u"Włącz kamerę"});
}

QString AppLocalizations::videoSwitchCamera() const
{
    return text({.en = u"Switch camera", .pl = u"Przełącz kamerę"});
}

// Gives up the picture and keeps the call, while videoEndCall() names the end of the call itself.
QString AppLocalizations::videoBackToVoice() const
{
    return text({.en = u"Back to voice call", .pl = u"Wróć do rozmowy głosowej"});
}

QString AppLocalizations::videoEndCall() const
{
    return text({.en = u"End call", .pl = u"Zakończ rozmowę"});
}

QString AppLocalizations::videoYou() const
{
    return text({.en = u"You", .pl = u"Ty"});
}

QString AppLocalizations::videoCameraOff() const
{
    return text({.en = u"Camera off", .pl = u"Kamera wyłączona"});
}

// The name is inserted unchanged, so the Polish sentence keeps it as the subject, in its base
// form. A wording that needs another grammatical case would read wrong with most names.
QString AppLocalizations::videoWaitingFor(const QString &name) const
{
    return text({.en = u"Waiting for {name} to turn on the camera. They will see you once they "
                       u"agree.",
                 .pl = u"Czekamy, aż {name} włączy kamerę. Twój obraz pokażemy, gdy się zgodzi."},
                {{u"name", name}});
}

QString AppLocalizations::videoWantsVideo(const QString &name) const
{
    return text({.en = u"{name} wants to switch to video", .pl = u"{name} chce przejść na wideo"},
                {{u"name", name}});
}

// The sentence promises the front camera, so it has to change together with the camera that a call
// starts with.
QString AppLocalizations::videoIfYouAgree() const
{
    return text({.en = u"If you agree, we will turn on your front camera. You can turn it off at "
                       u"any time.",
                 .pl = u"Jeśli się zgodzisz, włączymy Twoją kamerę przednią. Możesz ją wyłączyć "
                       u"w każdej chwili."});
}

QString AppLocalizations::videoStayWithVoice() const
{
    return text({.en = u"Stay with voice", .pl = u"Zostań przy głosie"});
}

// For a peer who says no. The notices below share its closing words, "The call stays voice", where
// the cause lies with the peer's network or camera.
QString AppLocalizations::videoNoticeDeclined(const QString &name) const
{
    return text({.en = u"{name} is not turning on the camera now. The call stays voice.",
                 .pl = u"{name} nie włącza teraz kamery. Rozmowa zostaje głosowa."},
                {{u"name", name}});
}

// Here the peer is outside the network; videoNoticeAskedOutsideNetwork() covers the case where the
// user is.
QString AppLocalizations::videoNoticePeerOutsideNetwork(const QString &name) const
{
    return text({.en = u"{name} is outside the company network, so video is not available now. "
                       u"The call stays voice.",
                 .pl = u"{name} jest poza siecią firmy, więc wideo jest teraz niedostępne. "
                       u"Rozmowa zostaje głosowa."},
                {{u"name", name}});
}

QString AppLocalizations::videoNoticePeerNoCamera(const QString &name) const
{
    return text({.en = u"{name} has no camera access right now. The call stays voice.",
                 .pl = u"{name} nie ma teraz dostępu do kamery. Rozmowa zostaje głosowa."},
                {{u"name", name}});
}

// The name tells who asked, while the obstacle is on the user's own side, so swapping it with the
// peer notice would blame the wrong person.
QString AppLocalizations::videoNoticeAskedOutsideNetwork(const QString &name) const
{
    return text({.en = u"{name} asked for video, but you are outside the company network. For "
                       u"now, video works only on the company network.",
                 .pl = u"{name} prosi o wideo, ale jesteś poza siecią firmy. W tym etapie wideo "
                       u"działa tylko w sieci firmy."},
                {{u"name", name}});
}

// Names neither a person nor a cause, so it fits a failed start for which no other notice applies.
QString AppLocalizations::videoNoticeFailed() const
{
    return text({.en = u"Video could not start. The voice call continues.",
                 .pl = u"Nie udało się włączyć wideo. Rozmowa głosowa trwa dalej."});
}

QString AppLocalizations::videoUnavailableExternal() const
{
    return text({.en = u"Video works only between colleagues in the Halvestra app.",
                 .pl = u"Wideo działa tylko między osobami z firmy w aplikacji Halvestra."});
}

// The same obstacle as in videoNoticeAskedOutsideNetwork(), but worded without a request from the
// other person and so without a name.
QString AppLocalizations::videoUnavailableOutsideNetwork() const
{
    return text({.en = u"You are outside the company network. For now, video works only on the "
                       u"company network, and the voice call comes first.",
                 .pl = u"Jesteś poza siecią firmy. W tym etapie wideo działa tylko w sieci firmy, "
                       u"rozmowa głosowa ma pierwszeństwo."});
}

QString AppLocalizations::videoUnavailablePeerWithoutVideo(const QString &name) const
{
    return text({.en = u"{name} is on a phone without video, such as a desk phone. Video is not "
                       u"available in this call.",
                 .pl = u"{name} rozmawia na telefonie bez wideo, na przykład na biurku. W tej "
                       u"rozmowie wideo jest niedostępne."},
                {{u"name", name}});
}

QString AppLocalizations::videoUnavailableNoCamera(bool desktop) const
{
    // The flag chooses between the computer and the phone wording, and each exists in both
    // languages, hence four strings. They are not interchangeable: the path to the setting
    // differs, and the Polish phone text says "aparat" where the computer text says "kamera". C++
    // wants the designators in the order in which the fields are declared.
    return device(desktop,
                  {.computerEn = u"No camera access. Allow Halvestra to use the camera in the "
                                 u"system privacy settings. The voice call continues.",
                   .phoneEn = u"No camera access. Allow Halvestra to use the camera in the "
                              u"phone's settings. The voice call continues.",
                   .computerPl = u"Brak dostępu do kamery. Pozwól Halvestra używać kamery w "
                                 u"ustawieniach prywatności systemu. Rozmowa głosowa trwa dalej.",
                   .phonePl = u"Brak dostępu do aparatu. Pozwól Halvestra używać aparatu w "
                              u"ustawieniach telefonu. Rozmowa głosowa trwa dalej."});
}

} // namespace halvestra
