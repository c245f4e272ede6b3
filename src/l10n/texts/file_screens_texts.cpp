/*
 * Supplies the English and Polish wording for browsing file spaces, acting on files and folders,
 * the trash, and the pickers for folders, files and conversations. Fixed sentences and those with
 * inserted values go through text(); the two sentences that inflect with a number, trash retention
 * and the count of files to add, go through plural(). Sizes, quotas and names arrive as finished
 * strings and are placed as given, so the caller formats them and picks their units. Titles and
 * bodies of empty states are separate methods that are meant to be shown as pairs.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

// The Files tab: spaces, their usage and the trash row.

QString AppLocalizations::filesNoActorTitle() const
{
    return text({.en = u"No person is assigned to this number",
                 .pl = u"Ten numer nie ma przypisanej osoby"});
}

// The cause is a number with no person behind it, which only an administrator can change.
// filesNoSpaceBody() differs: there the person has simply not been given space yet.
QString AppLocalizations::filesNoActorBody() const
{
    return text({.en = u"No person is assigned to this number yet. Ask your administrator to "
                       u"assign one.",
                 .pl = u"Do tego numeru nie przypisano jeszcze osoby. Poproś administratora o "
                       u"przypisanie."});
}

// Says that files will appear on reconnection without asking for a retry, so it suits a view that
// loads again by itself. filesUnreadable() leaves that out.
QString AppLocalizations::filesOffline() const
{
    return text({.en = u"No connection to the PBX. Files will appear when it returns.",
                 .pl = u"Brak połączenia z centralą. Pliki pojawią się, gdy połączenie wróci."});
}

QString AppLocalizations::filesUnreadable() const
{
    return text({.en = u"Could not read the files.", .pl = u"Nie udało się odczytać plików."});
}

// "Space" here means a place to keep files that was never assigned. The similarly named
// filesNoSpace() is about a place that has run full, so the two cannot replace each other.
QString AppLocalizations::filesNoSpaceTitle() const
{
    return text({.en = u"No space for files yet", .pl = u"Nie masz jeszcze miejsca na pliki"});
}

QString AppLocalizations::filesNoSpaceBody() const
{
    return text({.en = u"Your administrator has not assigned you space for files yet.",
                 .pl = u"Administrator nie przydzielił Ci jeszcze miejsca na pliki."});
}

QString AppLocalizations::filesYours() const
{
    return text({.en = u"Yours", .pl = u"Twoje"});
}

QString AppLocalizations::filesShared() const
{
    return text({.en = u"Shared", .pl = u"Wspólne"});
}

QString AppLocalizations::filesMyFiles() const
{
    return text({.en = u"My files", .pl = u"Moje pliki"});
}

// The value must carry its unit, since the template adds none: "300 MB" gives "Group, 300 MB" and
// "Grupa, 300 MB".
QString AppLocalizations::filesGroupUsed(const QString &used) const
{
    return text({.en = u"Group, {used}", .pl = u"Grupa, {used}"}, {{u"used", used}});
}

QString AppLocalizations::filesSharedNumberUsed(const QString &used) const
{
    return text({.en = u"Shared number, {used}", .pl = u"Numer wspólny, {used}"},
                {{u"used", used}});
}

QString AppLocalizations::filesNumber(const QString &number) const
{
    return text({.en = u"Number {number}", .pl = u"Numer {number}"}, {{u"number", number}});
}

// Used amount first, quota second. Both are strings, so the compiler would accept them swapped and
// the sentence would turn around: "1 GB" and "5 GB" give "1 GB of 5 GB", in Polish "1 GB z 5 GB".
QString AppLocalizations::filesUsedOf(const QString &used, const QString &quota) const
{
    return text({.en = u"{used} of {quota}", .pl = u"{used} z {quota}"},
                {{u"used", used}, {u"quota", quota}});
}

QString AppLocalizations::filesTrash() const
{
    return text({.en = u"Trash", .pl = u"Kosz"});
}

// A folder of a space and what can be done with its nodes.

QString AppLocalizations::filesAdd() const
{
    return text({.en = u"Add", .pl = u"Dodaj"});
}

// For a place that can be browsed but not changed while it awaits a handover. When such a place is
// also empty, filesReadOnlyEmpty() fits better, as there is nothing to browse and the point is
// that nothing can be added.
QString AppLocalizations::filesReadOnly() const
{
    return text({.en = u"This place is waiting for a handover. You can browse the files but not "
                       u"change them.",
                 .pl = u"To miejsce czeka na przekazanie. Możesz przeglądać pliki, ale nie można "
                       u"ich zmieniać."});
}

// Worded for the top level of a space, where "folder" would be wrong; filesEmptyFolder() is for a
// folder inside it.
QString AppLocalizations::filesEmptyTop() const
{
    return text({.en = u"No files here yet", .pl = u"Nie ma tu jeszcze plików"});
}

QString AppLocalizations::filesEmptyFolder() const
{
    return text({.en = u"This folder is empty", .pl = u"Ten folder jest pusty"});
}

QString AppLocalizations::filesReadOnlyEmpty() const
{
    return text({.en = u"This place is waiting for a handover, so nothing can be added.",
                 .pl = u"To miejsce czeka na przekazanie, więc nie można tu nic dodać."});
}

QString AppLocalizations::filesUploadFile() const
{
    return text({.en = u"Upload file", .pl = u"Prześlij plik"});
}

QString AppLocalizations::filesAddPhoto() const
{
    return text({.en = u"Add a photo", .pl = u"Dodaj zdjęcie"});
}

QString AppLocalizations::filesPhoto() const
{
    return text({.en = u"Photo", .pl = u"Zdjęcie"});
}

QString AppLocalizations::filesNewFolder() const
{
    return text({.en = u"New folder", .pl = u"Nowy folder"});
}

// Announces the limit before an upload is tried. filesRemoteTooLarge() is the wording once a
// particular file has exceeded it, and it names that file's size as well.
QString AppLocalizations::filesRemoteLimit(const QString &size) const
{
    return text({.en = u"Outside the company network you can upload files up to {size}.",
                 .pl = u"Poza siecią firmową możesz przesłać plik do {size}."},
                {{u"size", size}});
}

QString AppLocalizations::filesFolderName() const
{
    return text({.en = u"Folder name", .pl = u"Nazwa folderu"});
}

QString AppLocalizations::filesCreateFolder() const
{
    return text({.en = u"Create folder", .pl = u"Utwórz folder"});
}

// A plain button label. filesCancel() takes a name and builds "Cancel: {name}" for one particular
// item, which explains the longer name here.
QString AppLocalizations::filesCancelAction() const
{
    return text({.en = u"Cancel", .pl = u"Anuluj"});
}

QString AppLocalizations::filesRename() const
{
    return text({.en = u"Rename", .pl = u"Zmień nazwę"});
}

QString AppLocalizations::filesName() const
{
    return text({.en = u"Name", .pl = u"Nazwa"});
}

QString AppLocalizations::filesSave() const
{
    return text({.en = u"Save", .pl = u"Zapisz"});
}

QString AppLocalizations::filesOpen() const
{
    return text({.en = u"Open", .pl = u"Otwórz"});
}

QString AppLocalizations::filesSendInConversation() const
{
    return text({.en = u"Send in a conversation", .pl = u"Wyślij w rozmowie"});
}

QString AppLocalizations::filesMove() const
{
    return text({.en = u"Move", .pl = u"Przenieś"});
}

QString AppLocalizations::filesMoveToTrash() const
{
    return text({.en = u"Move to trash", .pl = u"Przenieś do kosza"});
}

// The Polish "go" is a masculine pronoun. It agrees with both "plik" and "folder", so one sentence
// serves either kind of item.
QString AppLocalizations::filesMoveToTrashDetail() const
{
    return text(
        {.en = u"You can bring it back from the trash.", .pl = u"Możesz go przywrócić z kosza."});
}

QString AppLocalizations::filesMoveTitle(const QString &name) const
{
    return text({.en = u"Move: {name}", .pl = u"Przenieś: {name}"}, {{u"name", name}});
}

// The Polish uses the impersonal "Przeniesiono", which needs no agreement with the item's gender,
// and the colon keeps the name uninflected. The neighbouring result messages for trash, sending
// and restoring are built the same way.
QString AppLocalizations::filesMoved(const QString &name) const
{
    return text({.en = u"Moved: {name}", .pl = u"Przeniesiono: {name}"}, {{u"name", name}});
}

QString AppLocalizations::filesMovedToTrash(const QString &name) const
{
    return text({.en = u"Moved to trash: {name}", .pl = u"Przeniesiono do kosza: {name}"},
                {{u"name", name}});
}

QString AppLocalizations::filesUndo() const
{
    return text({.en = u"Undo", .pl = u"Cofnij"});
}

// The marker is called conversation, not name as in the neighbouring messages. The key in the pair
// must follow the marker, so copying a pair from another method would leave this one unfilled.
QString AppLocalizations::filesSentTo(const QString &conversation) const
{
    return text({.en = u"Sent to: {conversation}", .pl = u"Wysłano do: {conversation}"},
                {{u"conversation", conversation}});
}

QString AppLocalizations::filesFolder() const
{
    return text({.en = u"Folder", .pl = u"Folder"});
}

QString AppLocalizations::filesFile() const
{
    return text({.en = u"File", .pl = u"Plik"});
}

QString AppLocalizations::filesMoreActions(const QString &name) const
{
    return text({.en = u"More actions: {name}", .pl = u"Więcej działań: {name}"},
                {{u"name", name}});
}

// The trash of a space.

QString AppLocalizations::filesTrashRetentionUnknown() const
{
    return text({.en = u"Files in the trash are permanently deleted after some time.",
                 .pl = u"Pliki w koszu są po pewnym czasie usuwane na stałe."});
}

// Forms are keyed by CLDR plural categories. English needs one and other; Polish also has few and
// many. After "po" the Polish noun is "dniach" for whatever is not exactly one, so three forms
// read alike: 3 and 30 give "po 3 dniach" and "po 30 dniach", while 1 gives "po 1 dniu". The equal
// forms are still spelled out so that each category has its text.
QString AppLocalizations::filesTrashRetention(double days) const
{
    return plural(days, {.en = {.one = u"Files in the trash are deleted after 1 day.",
                                .other = u"Files in the trash are deleted after {count} days."},
                         .pl = {.one = u"Pliki w koszu są usuwane po 1 dniu.",
                                .few = u"Pliki w koszu są usuwane po {count} dniach.",
                                .many = u"Pliki w koszu są usuwane po {count} dniach.",
                                .other = u"Pliki w koszu są usuwane po {count} dniach."}});
}

QString AppLocalizations::filesTrashEmptyTitle() const
{
    return text({.en = u"Trash is empty", .pl = u"Kosz jest pusty"});
}

// Explains what the trash is for while it is empty, and reassures that deleted files can be
// restored.
QString AppLocalizations::filesTrashEmptyBody() const
{
    return text({.en = u"Deleted files come here and can be restored.",
                 .pl = u"Usunięte pliki trafiają tutaj i można je przywrócić."});
}

QString AppLocalizations::filesRestore() const
{
    return text({.en = u"Restore", .pl = u"Przywróć"});
}

// Names the item, unlike filesRestore(), so that several restore actions in one list can be told
// apart. This one is the offer; filesRestored() reports the result.
QString AppLocalizations::filesRestoreNamed(const QString &name) const
{
    return text({.en = u"Restore: {name}", .pl = u"Przywróć: {name}"}, {{u"name", name}});
}

QString AppLocalizations::filesRestored(const QString &name) const
{
    return text({.en = u"Restored: {name}", .pl = u"Przywrócono: {name}"}, {{u"name", name}});
}

// The pickers of a folder, of files and of a conversation.

QString AppLocalizations::filesAttachFromMine() const
{
    return text({.en = u"Attach from my files", .pl = u"Załącz z moich plików"});
}

QString AppLocalizations::filesBack() const
{
    return text({.en = u"Back", .pl = u"Wróć"});
}

QString AppLocalizations::filesClose() const
{
    return text({.en = u"Close", .pl = u"Zamknij"});
}

QString AppLocalizations::filesToConversation(const QString &name) const
{
    return text({.en = u"To the conversation: {name}", .pl = u"Do rozmowy: {name}"},
                {{u"name", name}});
}

QString AppLocalizations::filesSearchMine() const
{
    return text({.en = u"Search my files", .pl = u"Szukaj w moich plikach"});
}

// An empty folder list is not a dead end in the move picker: the current place is itself a valid
// target. The sentence says so to keep the user from turning back.
QString AppLocalizations::filesNoFolders() const
{
    return text({.en = u"No folders here. You can move it here.",
                 .pl = u"Nie ma tu folderów. Możesz przenieść tutaj."});
}

QString AppLocalizations::filesChooseFiles() const
{
    return text({.en = u"Choose files", .pl = u"Wybierz pliki"});
}

// Here the Polish forms do differ. By the CLDR rules 2 to 4 are few, as are 22 to 24, while 5 to
// 21 are many: 3 gives "Dodaj 3 pliki", 5 gives "Dodaj 5 plików" and 12 also takes "plików". The
// one form can write the digit 1 directly because in both languages that category holds only the
// number 1; this would not be true of a language such as Russian, where 21 falls there too.
QString AppLocalizations::filesAddCount(double count) const
{
    return plural(count, {.en = {.one = u"Add 1 file", .other = u"Add {count} files"},
                          .pl = {.one = u"Dodaj 1 plik",
                                 .few = u"Dodaj {count} pliki",
                                 .many = u"Dodaj {count} plików",
                                 .other = u"Dodaj {count} plików"}});
}

// Makes a promise about behaviour: the conversation receives a copy and the originals stay. If
// attaching ever became a link or a move, this text would have to change with it.
QString AppLocalizations::filesTotalCopy(const QString &size) const
{
    return text(
        {.en = u"{size} in total. The conversation gets a copy, your files stay as they are.",
         .pl = u"Razem {size}. Do rozmowy trafi kopia, Twoje pliki zostają bez zmian."},
        {{u"size", size}});
}

QString AppLocalizations::filesMoveHere() const
{
    return text({.en = u"Move here", .pl = u"Przenieś tutaj"});
}

QString AppLocalizations::filesNoConversations() const
{
    return text({.en = u"No conversations yet", .pl = u"Nie masz jeszcze rozmów"});
}

} // namespace halvestra
