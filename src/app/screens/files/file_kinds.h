#pragma once

#include <QString>

#include <optional>

namespace halvestra {

// The icons a file node is shown with.
enum class FileIcon {
    folder,
    image,
    audio,
    video,
    spreadsheet,
    archive,
    textDocument,
    genericFile
};

// The upper-cased extension of 1 to 5 characters after the name's last "."; none when the dot
// leads the name, ends it or is missing ("report.pdf" gives "PDF", ".profile" none).
std::optional<QString> fileKindLabel(const QString &name);

// The icon by MIME type, compared as written (a type in capitals is not known); a missing type
// counts as the empty one.
FileIcon fileIconFor(const std::optional<QString> &mime, bool folder = false);

// The glyph an icon is drawn with.
char32_t fileIconGlyph(FileIcon icon);

} // namespace halvestra
