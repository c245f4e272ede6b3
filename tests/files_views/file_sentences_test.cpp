/*
 * Checks the texts the file screens show: kind labels, icons, details, error sentences and
 * plurals. They are functions of their arguments, so most tests walk a table of inputs and
 * expected results. Sentences are compared in English and Polish, some as literal text and others
 * against the localization call they should pick, which ties the code to a message without fixing
 * its wording. Table rows often differ in one field only, and that field is what decides the
 * result.
 */
#include "app/screens/files/file_kinds.h"
#include "app/screens/files/file_sentences.h"
#include "features/files/node_ref.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "platform/api/api_exception.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

const AppLocalizations &en()
{
    return lookupAppLocalizations(u"en");
}

const AppLocalizations &pl()
{
    return lookupAppLocalizations(u"pl");
}

// The numbers feed the sentences below: a size of 3 MB, used when the failure has no required
// bytes, and a limit of 10 MB.
Transfer failedWith(const QString &code, std::optional<qint64> required = std::nullopt,
                    std::optional<qint64> available = std::nullopt)
{
    Transfer t;
    t.name = "big.iso";
    t.sizeBytes = 3 * 1024 * 1024;
    t.status = FileTransferStatus::failed;
    t.failure = TransferFailure{code, required, available};
    t.quotaBytes = 10 * 1024 * 1024;
    return t;
}

} // namespace

TEST(FileKinds, KindLabels)
{
    // The label is the part after the last dot in capitals, so tar.gz gives GZ. A name that starts
    // with its only dot, ends with one or has none gets no label, and neither does "backup".
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {"report.pdf", "PDF"},    {"archive.tar.gz", "GZ"},
        {"photo.jpeg", "JPEG"},   {".profile", std::nullopt},
        {"notes.", std::nullopt}, {"data.backup", std::nullopt},
        {"README", std::nullopt}, {"a.B", "B"},
    };
    for (const auto &[name, label] : cases)
        EXPECT_EQ(fileKindLabel(name), label) << name.toStdString();
}

TEST(FileKinds, IconsByType)
{
    // Matching is case sensitive, so IMAGE/PNG falls through to the generic icon. So do a missing
    // type and the older PowerPoint type, although the newer presentation type counts as a text
    // document.
    const QList<std::pair<std::optional<QString>, FileIcon>> cases{
        {"image/png", FileIcon::image},
        {"audio/mp4", FileIcon::audio},
        {"video/webm", FileIcon::video},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
         FileIcon::spreadsheet},
        {"application/vnd.ms-excel", FileIcon::spreadsheet},
        {"text/csv", FileIcon::spreadsheet},
        {"application/zip", FileIcon::archive},
        {"application/x-7z-compressed", FileIcon::archive},
        {"application/msword", FileIcon::textDocument},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         FileIcon::textDocument},
        {"application/vnd.openxmlformats-officedocument.presentationml.presentation",
         FileIcon::textDocument},
        {"application/pdf", FileIcon::textDocument},
        {"text/plain", FileIcon::textDocument},
        {"application/vnd.ms-powerpoint", FileIcon::genericFile},
        {"IMAGE/PNG", FileIcon::genericFile},
        {std::nullopt, FileIcon::genericFile},
    };
    for (const auto &[mime, icon] : cases)
        EXPECT_EQ(fileIconFor(mime), icon) << mime.value_or("none").toStdString();
    // The folder flag wins over whatever type is given.
    EXPECT_EQ(fileIconFor(QStringLiteral("image/png"), true), FileIcon::folder);
}

TEST(TransferErrorMessage, SentencePerCode)
{
    // The sentence quotes what is lacking, not what was asked for: 3 MB required less 1 MB
    // available is 2 MB. The limit comes from the transfer's quota.
    Transfer shared = failedWith("FILES_QUOTA_EXCEEDED", 3 * 1024 * 1024, 1024 * 1024);
    // With a title the sentence names that space. Without one it speaks of the user's own files.
    shared.spaceTitle = "Sales";
    struct Case
    {
        Transfer transfer;
        QString english;
        QString polish;
    };
    // Codes without a sentence of their own, and a transfer with no failure at all, end in the
    // same general sentence, so a code added on the server still gives readable text.
    const QList<Case> cases{
        {failedWith("FILES_QUOTA_EXCEEDED", 3 * 1024 * 1024, 1024 * 1024),
         "2 MB more is needed in My files (limit 10 MB).",
         "Brakuje 2 MB miejsca w Moich plikach (limit 10 MB)."},
        {shared, "2 MB more is needed in Sales (limit 10 MB).",
         "Brakuje 2 MB miejsca w przestrzeni Sales (limit 10 MB)."},
        {failedWith("FILES_TOO_LARGE", 10, 5), "This file is 10 B, and the limit is 5 B.",
         "Ten plik ma 10 B, a limit to 5 B."},
        // Without the required bytes the transfer's own size is quoted.
        {failedWith("FILES_TOO_LARGE", std::nullopt, 1024),
         "This file is 3 MB, and the limit is 1 KB.", "Ten plik ma 3 MB, a limit to 1 KB."},
        {failedWith("FILES_REMOTE_TOO_LARGE", 2048, 1024),
         "Outside the company network the limit is 1 KB, and this file is 2 KB. Upload it "
         "from the company network.",
         "Poza siecią firmową limit to 1 KB, a ten plik ma 2 KB. Prześlij go z sieci "
         "firmowej."},
        {failedWith("FILES_POOL_FULL"), en().filesPoolFull(), pl().filesPoolFull()},
        {failedWith("FILES_DISK_FULL"), en().filesDiskFull(), pl().filesDiskFull()},
        {failedWith("FILES_REMOTE_DISABLED"), en().filesRemoteDisabled(),
         pl().filesRemoteDisabled()},
        {failedWith("FILES_TYPE_BLOCKED"), en().filesTypeBlocked(), pl().filesTypeBlocked()},
        {failedWith("FILES_NAME_CONFLICT"),
         "Something with this name is already here. Choose another.",
         "W tym miejscu jest już coś o tej nazwie. Wybierz inną."},
        {failedWith("FILES_CHECKSUM_MISMATCH"),
         "The file was damaged on the way. Try uploading it again.",
         "Plik uszkodził się po drodze. Spróbuj przesłać go ponownie."},
        {failedWith("COLLABORATION_FORBIDDEN"), en().filesNoPermission(), pl().filesNoPermission()},
        {failedWith("CLIENT_FILE_MISSING"), en().onDevice().filesLocalFileMissing(),
         pl().onDevice().filesLocalFileMissing()},
        {failedWith("CLIENT_CANNOT_OPEN"), en().onDevice().filesCannotOpen(),
         pl().onDevice().filesCannotOpen()},
        {failedWith("FILES_SOMETHING_NEW"), "The transfer failed. Try again.",
         "Przesyłanie nie powiodło się. Spróbuj ponownie."},
        {Transfer{}, "The transfer failed. Try again.",
         "Przesyłanie nie powiodło się. Spróbuj ponownie."},
    };
    for (const Case &c : cases) {
        // The last row has no failure, so the code for the test's output must not be read from it.
        const QString code = c.transfer.failure ? c.transfer.failure->code : "none";
        // The language code is a separate argument from the localizations, so the two have to be
        // changed together.
        EXPECT_EQ(transferErrorMessage(en(), c.transfer, "en"), c.english) << code.toStdString();
        EXPECT_EQ(transferErrorMessage(pl(), c.transfer, "pl"), c.polish) << code.toStdString();
    }
}

TEST(FilesErrorMessage, FirstMatchWins)
{
    FileNode folder;
    folder.kind = NodeKind::folder;
    // The kind is left at its default, which must not be the folder kind for the rows below to
    // differ.
    FileNode file;
    struct Case
    {
        int status;
        QString code;
        std::optional<FileNode> node;
        QString sentence;
    };
    // The order of the checks shows in the first rows. Status 0 wins over the code, so a name
    // conflict without a connection reads as no connection. A forbidden folder gets its own
    // sentence, while a file or no node gets the general one, and an unknown code ends in the last
    // fallback.
    const QList<Case> cases{
        {0, "FILES_NAME_CONFLICT", std::nullopt,
         "No connection to the PBX. Try again when it returns."},
        {403, "COLLABORATION_FORBIDDEN", folder, en().onDevice().filesFolderHoldsOlder()},
        {403, "COLLABORATION_FORBIDDEN", file, en().filesNoPermission()},
        {403, "COLLABORATION_FORBIDDEN", std::nullopt, en().filesNoPermission()},
        {409, "FILES_NAME_CONFLICT", std::nullopt, en().filesNameConflict()},
        {409, "COLLABORATION_CONFLICT", std::nullopt,
         "Someone changed this in the meantime. The view was refreshed, try again."},
        {413, "FILES_QUOTA_EXCEEDED", std::nullopt,
         "There is no free space left here. Free some up and try again."},
        {404, "COLLABORATION_NOT_FOUND", std::nullopt,
         "This file is no longer here. Refresh the list."},
        {403, "COLLABORATION_DISABLED", std::nullopt,
         "The administrator has turned this feature off."},
        {500, "SERVER_BROKEN", std::nullopt, "That did not work. Try again in a moment."},
    };
    for (const Case &c : cases) {
        // The exception's own message "no" is in none of the expected sentences: server text is
        // not shown to the user.
        EXPECT_EQ(filesErrorMessage(en(), ApiException(c.status, c.code, "no"), c.node), c.sentence)
            << c.code.toStdString();
    }
    // The node can be left out when the caller has none.
    EXPECT_EQ(filesErrorMessage(pl(), ApiException(0, "X", "no")),
              "Brak połączenia z centralą. Spróbuj ponownie, gdy połączenie wróci.");
}

TEST(NodeDetails, KindSizeAndDay)
{
    FileNode file;
    file.name = "report.pdf";
    file.sizeBytes = 2048;
    // Noon UTC is still 5 March in zones from twelve hours behind to just under twelve ahead, so a
    // change to local time would not move the expected day there.
    file.updatedAt = QDateTime(QDate(2025, 3, 5), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(nodeDetails(en(), file), "PDF, 2 KB, Mar 5");
    EXPECT_EQ(nodeDetails(pl(), file), "PDF, 2 KB, 5 mar");
    file.name = "README";
    // Zero is a known size and is shown as 0 B. The name has no extension, so the kind is dropped
    // together with its comma.
    file.sizeBytes = 0;
    EXPECT_EQ(nodeDetails(en(), file), "0 B, Mar 5");
    FileNode folder = file;
    folder.kind = NodeKind::folder;
    // A size that is not there is left out instead of being shown as zero, which leaves only the
    // day.
    folder.sizeBytes.reset();
    EXPECT_EQ(nodeDetails(en(), folder), "Mar 5");
}

TEST(NodeRefOf, FillsWhatTheNodeLeavesOut)
{
    FileNode node;
    node.id = "n1";
    node.name = "a.bin";
    node.hasThumbnail = true;
    // The reference has no empty fields for size and type, so a missing size becomes 0 and a
    // missing type the general binary one. The thumbnail flag is carried over.
    EXPECT_EQ(nodeRefOf(node), (NodeRef{"n1", "a.bin", 0, "application/octet-stream", true}));
    node.sizeBytes = 12;
    node.mime = "image/png";
    EXPECT_EQ(nodeRefOf(node), (NodeRef{"n1", "a.bin", 12, "image/png", true}));
}

TEST(FilesTexts, QueueCountPlurals)
{
    // English needs two forms. Polish needs three, so 1, 2 and 5 each stand for one of them: plik,
    // pliki, plików.
    EXPECT_EQ(en().filesMoreInQueue(1), "and 1 more file in the queue");
    EXPECT_EQ(en().filesMoreInQueue(2), "and 2 more files in the queue");
    EXPECT_EQ(pl().filesMoreInQueue(1), "i jeszcze 1 plik w kolejce");
    EXPECT_EQ(pl().filesMoreInQueue(2), "i jeszcze 2 pliki w kolejce");
    EXPECT_EQ(pl().filesMoreInQueue(5), "i jeszcze 5 plików w kolejce");
}
