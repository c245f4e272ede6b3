/*
 * Supplies the English and Polish wording for file transfers: their progress and queue, the
 * reasons a transfer failed, and the refusals of other file operations. Methods that take whole
 * percentages turn them into digits here, while sizes and limits come in as formatted strings. The
 * failure texts are kept apart by who can act on them: the user, the administrator, or nobody but
 * time. A caller therefore has to choose by cause, since a wrong choice sends the user to the
 * wrong remedy.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

// The transfer strip and the attachment card.

QString AppLocalizations::filesWaiting() const
{
    return text({.en = u"Waiting", .pl = u"Czeka"});
}

// The percent sign is plain text outside the marker, so 45 gives "45%". The number is not clamped,
// which leaves the range to the caller. The temporary QString lives until the whole return
// expression is finished, so it outlasts the call to text().
QString AppLocalizations::filesPercent(int percent) const
{
    return text({.en = u"{percent}%", .pl = u"{percent}%"},
                {{u"percent", QString::number(percent)}});
}

QString AppLocalizations::filesOpenFile(const QString &name) const
{
    return text({.en = u"Open file: {name}", .pl = u"Otwórz plik: {name}"}, {{u"name", name}});
}

// Counts the files beyond those already shown, hence "more". The Polish noun follows the number: 2
// gives "2 pliki", 5 gives "5 plików". The category other serves fractions in Polish; it must have
// a form because the parameter is a double.
QString AppLocalizations::filesMoreInQueue(double count) const
{
    return plural(count, {.en = {.one = u"and 1 more file in the queue",
                                 .other = u"and {count} more files in the queue"},
                          .pl = {.one = u"i jeszcze 1 plik w kolejce",
                                 .few = u"i jeszcze {count} pliki w kolejce",
                                 .many = u"i jeszcze {count} plików w kolejce",
                                 .other = u"i jeszcze {count} plików w kolejce"}});
}

QString AppLocalizations::filesUploaded() const
{
    return text({.en = u"Uploaded", .pl = u"Przesłano"});
}

QString AppLocalizations::filesDownloaded() const
{
    return text({.en = u"Downloaded", .pl = u"Pobrano"});
}

// Tells the user to do nothing, because the transfer continues once the connection is back. It
// would mislead for a transfer that has stopped for good; filesTransferFailed() asks for another
// try.
QString AppLocalizations::filesWaitingForConnection() const
{
    return text({.en = u"Waiting for a connection. It resumes by itself.",
                 .pl = u"Czeka na połączenie. Wznowi się samo."});
}

// With 40, "4 MB" and "10 MB" this reads "40%, 4 MB of 10 MB". The percentage is not worked out
// from the two sizes, so the caller must keep the three values consistent.
QString AppLocalizations::filesProgress(int percent, const QString &done, const QString &size) const
{
    return text({.en = u"{percent}%, {done} of {size}", .pl = u"{percent}%, {done} z {size}"},
                {{u"percent", QString::number(percent)}, {u"done", done}, {u"size", size}});
}

QString AppLocalizations::filesInQueue() const
{
    return text({.en = u"In queue", .pl = u"W kolejce"});
}

QString AppLocalizations::filesRetry() const
{
    return text({.en = u"Retry", .pl = u"Ponów"});
}

QString AppLocalizations::filesHide(const QString &name) const
{
    return text({.en = u"Hide: {name}", .pl = u"Ukryj: {name}"}, {{u"name", name}});
}

QString AppLocalizations::filesCancel(const QString &name) const
{
    return text({.en = u"Cancel: {name}", .pl = u"Anuluj: {name}"}, {{u"name", name}});
}

// Why a transfer failed.

QString AppLocalizations::filesQuotaInMine(const QString &missing, const QString &quota) const
{
    return text({.en = u"{missing} more is needed in My files (limit {quota}).",
                 .pl = u"Brakuje {missing} miejsca w Moich plikach (limit {quota})."},
                {{u"missing", missing}, {u"quota", quota}});
}

// The Polish noun "przestrzeni" takes the case ending, so the space name after it can stay as
// stored. The first value is the amount still lacking, not the size of the file: "20 MB" missing
// in a space limited to "1 GB" gives "20 MB more is needed".
QString AppLocalizations::filesQuotaInSpace(const QString &missing, const QString &space,
                                            const QString &quota) const
{
    return text({.en = u"{missing} more is needed in {space} (limit {quota}).",
                 .pl = u"Brakuje {missing} miejsca w przestrzeni {space} (limit {quota})."},
                {{u"missing", missing}, {u"space", space}, {u"quota", quota}});
}

// The shared company pool is exhausted, so freeing a personal quota may not help and the
// administrator has to enlarge it. filesDiskFull() is about the PBX disk itself.
QString AppLocalizations::filesPoolFull() const
{
    return text(
        {.en = u"The company's pool for files is full. Ask your administrator to enlarge it.",
         .pl = u"Pula miejsca na pliki w firmie jest pełna. Poproś administratora o zwiększenie "
               u"puli."});
}

QString AppLocalizations::filesDiskFull() const
{
    return text({.en = u"The PBX disk is almost full. Let your administrator know.",
                 .pl = u"Dysk centrali jest prawie pełny. Daj znać administratorowi."});
}

// Takes the size first and the limit second, the reverse of filesRemoteTooLarge(). As both are
// strings, mixing up the order compiles and yields a sentence claiming that the limit is the
// file's size.
QString AppLocalizations::filesTooLarge(const QString &size, const QString &limit) const
{
    return text({.en = u"This file is {size}, and the limit is {limit}.",
                 .pl = u"Ten plik ma {size}, a limit to {limit}."},
                {{u"size", size}, {u"limit", limit}});
}

QString AppLocalizations::filesRemoteDisabled() const
{
    return text({.en = u"Uploading outside the company network is turned off. Connect to the "
                       u"company network.",
                 .pl = u"Przesyłanie plików poza siecią firmową jest wyłączone. Połącz się z "
                       u"siecią firmy."});
}

// Limit first, then size. The advice differs from filesTooLarge(): this limit applies outside the
// company network, so the same file may go through from inside it.
QString AppLocalizations::filesRemoteTooLarge(const QString &limit, const QString &size) const
{
    return text({.en = u"Outside the company network the limit is {limit}, and this file is "
                       u"{size}. Upload it from the company network.",
                 .pl = u"Poza siecią firmową limit to {limit}, a ten plik ma {size}. Prześlij go "
                       u"z sieci firmowej."},
                {{u"limit", limit}, {u"size", size}});
}

QString AppLocalizations::filesTypeBlocked() const
{
    return text({.en = u"The administrator does not allow uploading this type of file.",
                 .pl = u"Administrator nie pozwala przesyłać plików tego typu."});
}

QString AppLocalizations::filesNameConflict() const
{
    return text({.en = u"Something with this name is already here. Choose another.",
                 .pl = u"W tym miejscu jest już coś o tej nazwie. Wybierz inną."});
}

// Only a new upload helps, since the content that arrived was not intact.
QString AppLocalizations::filesDamaged() const
{
    return text({.en = u"The file was damaged on the way. Try uploading it again.",
                 .pl = u"Plik uszkodził się po drodze. Spróbuj przesłać go ponownie."});
}

QString AppLocalizations::filesNoPermission() const
{
    return text({.en = u"You do not have permission for this. Ask your administrator if you "
                       u"need it.",
                 .pl = u"Nie masz do tego uprawnień. W razie potrzeby poproś administratora."});
}

QString AppLocalizations::filesTransferFailed() const
{
    return text({.en = u"The transfer failed. Try again.",
                 .pl = u"Przesyłanie nie powiodło się. Spróbuj ponownie."});
}

// Refused file operations.

QString AppLocalizations::filesNoConnection() const
{
    return text({.en = u"No connection to the PBX. Try again when it returns.",
                 .pl = u"Brak połączenia z centralą. Spróbuj ponownie, gdy połączenie wróci."});
}

// For a change that collided with someone else's. The text states that the view was already
// refreshed, so it belongs after the reload; shown earlier, it would send the user to retry on old
// data.
QString AppLocalizations::filesChangedMeanwhile() const
{
    return text({.en = u"Someone changed this in the meantime. The view was refreshed, try again.",
                 .pl = u"Ktoś zmienił to w międzyczasie. Odświeżono widok, spróbuj ponownie."});
}

// The place is full and the user can free some room. filesNoSpaceTitle() means that no place was
// assigned at all.
QString AppLocalizations::filesNoSpace() const
{
    return text({.en = u"There is no free space left here. Free some up and try again.",
                 .pl = u"W tym miejscu nie ma już wolnego miejsca. Zwolnij miejsce i spróbuj "
                       u"ponownie."});
}

QString AppLocalizations::filesNoLongerHere() const
{
    return text({.en = u"This file is no longer here. Refresh the list.",
                 .pl = u"Tego pliku już tu nie ma. Odśwież listę."});
}

QString AppLocalizations::filesTurnedOff() const
{
    return text({.en = u"The administrator has turned this feature off.",
                 .pl = u"Administrator wyłączył tę funkcję."});
}

// General fallback for a refusal with no more exact text. It gives no cause, so a specific message
// is better wherever one applies.
QString AppLocalizations::filesDidNotWork() const
{
    return text({.en = u"That did not work. Try again in a moment.",
                 .pl = u"Nie udało się tego zrobić. Spróbuj ponownie za chwilę."});
}

} // namespace halvestra
