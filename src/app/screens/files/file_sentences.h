#pragma once

#include "features/files/file_records.h"
#include "features/files/transfer.h"

#include <QString>

#include <optional>

namespace halvestra {

class AppLocalizations;
class ApiException;

// The sentence for a failed transfer; sizes through formatBytes in the locale given. A transfer
// without a failure, or with a code not known here, gets the general one.
QString transferErrorMessage(const AppLocalizations &l10n, const Transfer &transfer,
                             const QString &locale);

// The sentence for a refused files operation on the node, when there is one.
QString filesErrorMessage(const AppLocalizations &l10n, const ApiException &error,
                          const std::optional<FileNode> &node = std::nullopt);

// The line under a node's name: for a file of known size its kind label and size, then the day
// of its last change in local time.
QString nodeDetails(const AppLocalizations &l10n, const FileNode &node);

} // namespace halvestra
