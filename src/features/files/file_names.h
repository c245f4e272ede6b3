#pragma once

#include <QString>

namespace halvestra {

// The MIME type of a file by its name's extension (after the last ".", any case);
// "application/octet-stream" without one or for an extension not known here.
QString mimeTypeForName(const QString &name);

// The i-th free name after a name conflict: i = 0 gives the name itself, else " (i)" goes
// before the extension ("report (2).pdf"), or at the end when there is none or the name starts
// with its only dot (".profile (1)").
QString uniqueFileName(const QString &name, int i);

} // namespace halvestra
