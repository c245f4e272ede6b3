/*
 * Registers the FilesRevision counter that file controllers listen to for reloads.
 */
#include "features/file_spaces/files_revision.h"

namespace halvestra {

const ControllerProvider<FilesRevision> filesRevisionProvider([](Ref &) {
    return std::make_unique<FilesRevision>();
});

} // namespace halvestra
