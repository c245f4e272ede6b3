#include "host/file_open_policy.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <array>

namespace halvestra {

namespace {

// Types whose default application runs them: native programs and libraries, scripts (every
// script type inherits application/x-executable), launchers and Windows programs.
constexpr std::array refusedTypes{
    "application/x-executable", "application/x-sharedlib",         "application/x-desktop",
    "application/vnd.appimage", "application/x-ms-dos-executable", "application/x-msdownload",
    "application/x-msi",        "application/x-java-archive",      "text/vbscript",
};

// Windows programs that the type database knows only by name.
constexpr std::array refusedSuffixes{"bat", "cmd", "com", "scr", "pif", "lnk", "ps1"};

bool isRefused(const QMimeType &type)
{
    for (const char *refused : refusedTypes) {
        if (type.inherits(QString::fromLatin1(refused)))
            return true;
    }
    return false;
}

// Programs recognised by their first bytes, whatever their name says.
bool startsLikeAProgram(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // what cannot be checked is not opened
    const QByteArray head = file.read(4);
    return head.startsWith("\x7f"
                           "ELF") ||
           head.startsWith("MZ") || head.startsWith("#!");
}

} // namespace

std::optional<QString> openableFile(const QString &path)
{
    const QFileInfo given(path);
    if (path.isEmpty() || !given.isAbsolute())
        return std::nullopt;
    const QString canonical = given.canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt; // missing, or a dangling link
    const QFileInfo file(canonical);
    if (!file.isFile() || !file.isReadable())
        return std::nullopt;
    const QFile::Permissions executable =
        QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    if (file.permissions() & executable)
        return std::nullopt;
    if (refusedSuffixes.end() !=
        std::find_if(refusedSuffixes.begin(), refusedSuffixes.end(), [&](const char *suffix) {
            return file.suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0;
        }))
        return std::nullopt;
    const QMimeDatabase types;
    if (isRefused(types.mimeTypeForFile(canonical, QMimeDatabase::MatchExtension)) ||
        isRefused(types.mimeTypeForFile(canonical, QMimeDatabase::MatchContent)) ||
        startsLikeAProgram(canonical))
        return std::nullopt;
    return canonical;
}

} // namespace halvestra
