#pragma once

#include <QString>

namespace halvestra {

// The two folders the shared files keep on this computer: the app's copies of files being
// uploaded under the application data location, the downloads under the cache location.
QString uploadsFolder();
QString downloadsFolder();

// The download folder's name for a node version. An id of anything but letters, digits, ".",
// "_" and "-", or a dot name, becomes its SHA-256 in hexadecimal: a PBX id can neither climb out
// of the downloads nor name a sibling's folder.
QString downloadFolderName(const QString &nodeId, qint64 version);
// A node's name as one file name: "/" and "\" become "_", NUL and other control characters go,
// nothing left or a dot name gives "file", and it is cut (whole characters) to 250 bytes so the
// partial download's ".part" still fits the 255 bytes a name may have.
QString safeFileName(const QString &name);

// Whether the path names an entry directly or deeper inside one of the two folders, its
// existing parent folders resolved: only such paths are written, renamed or deleted.
bool insideOwnFolders(const QString &path);

} // namespace halvestra
