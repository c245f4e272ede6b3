#pragma once

#include <QString>

namespace halvestra {

// What the sign-in pages show of a PBX's API base address: the host, with ":" and the port
// when the address names one.
QString addressAuthority(const QString &baseUrl);

} // namespace halvestra
