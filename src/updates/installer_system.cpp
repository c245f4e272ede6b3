/*
 * Gives the interface's virtual destructor its one definition, outside the header.
 */
#include "updates/installer_system.h"

namespace halvestra {

InstallerSystem::~InstallerSystem() = default;

} // namespace halvestra
