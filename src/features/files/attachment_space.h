#pragma once

#include "features/files/file_records.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace halvestra {

// Finds the file space that a conversation's attachments are uploaded into: the conversation's
// own space (its id given), else the first personal space, else the first shared-number space;
// none when there is no space at all.
using AttachmentSpaceFinder = std::function<QCoro::Task<std::optional<FileSpace>>(
    std::optional<QString> conversationSpaceId)>;

// No space by itself: the app's container answers it from the file spaces.
extern const Provider<AttachmentSpaceFinder> attachmentSpaceProvider;

} // namespace halvestra
