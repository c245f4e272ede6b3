#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace halvestra {

// The freedesktop id the host gives Qt; its entries are named after it.
inline constexpr auto desktopEntryId = "io.tamor.halvestra";

// One argument of an Exec key: double-quoted when it holds a character the Desktop Entry rules
// reserve, with "%" doubled so that no field code is read into it.
QString desktopExecArgument(const QString &argument);

// The text of a desktop entry of the group "Desktop Entry" with these keys in order; values are
// escaped as the entry's string type requires.
QByteArray desktopEntryText(const QList<QPair<QString, QString>> &keys);

// Writes the entry in one step (nothing half-written is ever read), making its folder; false
// when it cannot be written.
bool writeDesktopEntry(const QString &path, const QList<QPair<QString, QString>> &keys);

// The value of a key of the group "Desktop Entry", unescaped; empty when absent or unreadable.
QString readDesktopEntryKey(const QString &path, const QString &key);

} // namespace halvestra
