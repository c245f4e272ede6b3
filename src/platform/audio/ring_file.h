#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>

namespace halvestra {

// The ring file could not be made or is not safe to play.
class RingFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline constexpr auto ringFileName = "halvestra-ring.wav";

// The path of the ring file in `folder` (made private when missing), written with bytes() when
// there is none. An existing file is played unchanged only when it is a regular file of this
// user; a link or anyone else's file is removed and written afresh, never followed. Throws
// RingFileError.
QString ensureRingFile(const QString &folder, const std::function<QByteArray()> &bytes);

} // namespace halvestra
