#pragma once

#include <QString>

namespace halvestra {

// True for a real folder (not a link) owned by this user with mode 0700.
bool isPrivateFolder(const QString &path);

// Makes the folder (and its parents) when missing and tightens it to 0700 when it is ours;
// returns true when it is private afterwards.
bool ensurePrivateFolder(const QString &path);

// The app's private temporary folder: "halvestra" in the user's runtime folder, else
// "halvestra-<uid>" in the temporary folder; never the shared temporary folder itself, where
// another local user could plant files or links under our names.
QString privateTempFolder();

} // namespace halvestra
