#pragma once

#include <QString>

namespace halvestra {

// The computer's descriptive name, PRETTY_HOSTNAME of the machine-info file (a list of
// shell-style assignments); empty when the file or the entry is missing.
QString prettyHostName(const QString &machineInfoPath = QStringLiteral("/etc/machine-info"));

// The value of one shell-style assignment's right-hand side: double or single quotes and
// backslash escapes resolved, as systemd writes and reads the file.
QString unquoteShellValue(QStringView value);

} // namespace halvestra
