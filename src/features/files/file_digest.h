#pragma once

#include <QString>

namespace halvestra {

// The SHA-256 of the file's whole content in lower-case hexadecimal, read as a stream. Blocks:
// run it on a worker. Throws FileAccessError when the file cannot be read.
QString sha256OfFile(const QString &path);

} // namespace halvestra
