/*
 * Turns error codes and file records into sentences and detail lines for the files views. The two
 * error functions compare codes in order, return at the first match and end in a general sentence
 * for unknown codes. Byte counts become text in the given locale before they enter a sentence, and
 * the details of a node take their label from the file kinds.
 */
#include "app/screens/files/file_sentences.h"

#include "app/screens/files/file_kinds.h"
#include "l10n/app_localizations.h"
#include "l10n/byte_sizes.h"
#include "l10n/date_skeletons.h"
#include "l10n/device_copy.h"
#include "platform/api/api_exception.h"

#include <QStringList>

namespace halvestra {

QString transferErrorMessage(const AppLocalizations &l10n, const Transfer &transfer,
                             const QString &locale)
{
    const auto bytes = [&](qint64 count) { return formatBytes(count, locale); };
    // A transfer without a failure gets an empty code, which matches no case and ends at the
    // general sentence. Absent byte counts become 0.
    const QString code = transfer.failure ? transfer.failure->code : QString();
    const qint64 required = transfer.failure ? transfer.failure->requiredBytes.value_or(0) : 0;
    const qint64 available = transfer.failure ? transfer.failure->availableBytes.value_or(0) : 0;
    // The size reported with the failure goes before the transfer's own, which stands in when none
    // was reported.
    const QString size =
        bytes(transfer.failure && transfer.failure->requiredBytes ? *transfer.failure->requiredBytes
                                                                  : transfer.sizeBytes);
    const QString limit = bytes(available);
    if (code == u"FILES_QUOTA_EXCEEDED") {
        // The shortfall, not the file's size: 500 bytes required with 300 available gives 200
        // missing. The sentence names the space when the transfer has a title for one.
        const QString missing = bytes(required - available);
        const QString quota = bytes(transfer.quotaBytes.value_or(0));
        return transfer.spaceTitle ? l10n.filesQuotaInSpace(missing, *transfer.spaceTitle, quota)
                                   : l10n.filesQuotaInMine(missing, quota);
    }
    if (code == u"FILES_POOL_FULL")
        return l10n.filesPoolFull();
    if (code == u"FILES_DISK_FULL")
        return l10n.filesDiskFull();
    if (code == u"FILES_TOO_LARGE")
        return l10n.filesTooLarge(size, limit);
    if (code == u"FILES_REMOTE_DISABLED")
        return l10n.filesRemoteDisabled();
    // Limit and size are swapped compared with filesTooLarge(); as both are strings, the compiler
    // would not notice a mix-up.
    if (code == u"FILES_REMOTE_TOO_LARGE")
        return l10n.filesRemoteTooLarge(limit, size);
    if (code == u"FILES_TYPE_BLOCKED")
        return l10n.filesTypeBlocked();
    if (code == u"FILES_NAME_CONFLICT")
        return l10n.filesNameConflict();
    if (code == u"FILES_CHECKSUM_MISMATCH")
        return l10n.filesDamaged();
    if (code == u"COLLABORATION_FORBIDDEN")
        return l10n.filesNoPermission();
    if (code == u"CLIENT_FILE_MISSING")
        return l10n.onDevice().filesLocalFileMissing();
    if (code == u"CLIENT_CANNOT_OPEN")
        return l10n.onDevice().filesCannotOpen();
    return l10n.filesTransferFailed();
}

QString filesErrorMessage(const AppLocalizations &l10n, const ApiException &error,
                          const std::optional<FileNode> &node)
{
    const QString &code = error.code();
    // Status 0 is tested before any code, so a missing connection wins whatever code the error
    // carries.
    if (error.statusCode() == 0)
        return l10n.filesNoConnection();
    // Must come before the general test of the same code further down, which still serves files
    // and calls without a node.
    if (code == u"COLLABORATION_FORBIDDEN" && node && node->kind == NodeKind::folder)
        return l10n.onDevice().filesFolderHoldsOlder();
    if (code == u"FILES_NAME_CONFLICT")
        return l10n.filesNameConflict();
    if (code == u"COLLABORATION_CONFLICT")
        return l10n.filesChangedMeanwhile();
    if (code == u"FILES_QUOTA_EXCEEDED")
        return l10n.filesNoSpace();
    if (code == u"COLLABORATION_NOT_FOUND")
        return l10n.filesNoLongerHere();
    if (code == u"COLLABORATION_FORBIDDEN")
        return l10n.filesNoPermission();
    if (code == u"COLLABORATION_DISABLED")
        return l10n.filesTurnedOff();
    return l10n.filesDidNotWork();
}

QString nodeDetails(const AppLocalizations &l10n, const FileNode &node)
{
    // The date is converted to local time first, since the day can differ: 23:30 UTC is already
    // the next day two hours further east.
    const QString day = formatSkeleton(l10n, node.updatedAt.toLocalTime(), DateSkeleton::MMMd);
    // This tests whether a size is present, not its value, so an empty file still shows its 0
    // bytes.
    if (node.kind == NodeKind::folder || !node.sizeBytes)
        return day;
    QStringList parts;
    // A name without a usable extension drops the label and its comma: "report.pdf" gives "PDF",
    // size and day, "README" size and day.
    if (const auto label = fileKindLabel(node.name))
        parts << *label;
    parts << formatBytes(*node.sizeBytes, l10n.localeName()) << day;
    return parts.join(QStringLiteral(", "));
}

} // namespace halvestra
