/*
 * Supplies the default finder, which answers none for every conversation id without waiting on
 * anything.
 */
#include "features/files/attachment_space.h"

namespace halvestra {

const Provider<AttachmentSpaceFinder> attachmentSpaceProvider([](Ref &) -> AttachmentSpaceFinder {
    return [](std::optional<QString>) -> QCoro::Task<std::optional<FileSpace>> {
        co_return std::nullopt;
    };
});

} // namespace halvestra
