/*
 * Defines the virtual destructor of the abstract choosers out of line.
 */
#include "features/files/file_pickers.h"

namespace halvestra {

FilePickers::~FilePickers() = default;

} // namespace halvestra
