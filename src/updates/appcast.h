#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace halvestra {

// The XML namespace of the appcast feed format, and our own one for the manifest signature.
inline constexpr auto appcastNamespace = "http://www.andymatuschak.org/xml-namespaces/sparkle";
inline constexpr auto halvestraUpdateNamespace = "https://tamor.io/xml/halvestra-update";

// The largest package any updater accepts.
inline constexpr qint64 maxPackageBytes = 268'435'456;

struct AppcastOffer
{
    QString version;
    QString notes;
    qint64 sizeBytes = 0;
    bool operator==(const AppcastOffer &) const = default;
};

// The accepted feed item.
struct AppcastPackage
{
    AppcastOffer offer;
    qint64 build = 0;
    QUrl url;
    QByteArray signature;         // Ed25519 over the package
    QByteArray manifestSignature; // Ed25519 over manifestText() of this item
    bool operator==(const AppcastPackage &) const = default;
};

// The file name of a version's package, e.g. "Halvestra-%1-x64.exe" with %1 the version.
struct AppcastPackageName
{
    QString pattern;
    QString system; // "Windows", "Linux": named in the refusal of a bad newer item
    QString of(const QString &version) const { return pattern.arg(version); }
};

// Picks the newest acceptable item whose build is above ownBuild, or none when no item is
// newer. Throws UpdateError (format) for a malformed document or a newer item that breaks the
// rules: the package must lie in "<version>/<name>" beside the feed, over https, with a length
// within limits and both signatures of the right size.
std::optional<AppcastPackage> parseAppcast(const QString &document, const QUrl &feed,
                                           qint64 ownBuild, const QString &language,
                                           const AppcastPackageName &name);

// The text the manifest signature covers: it binds the package's bytes to the build and
// version the feed announces, so an old signed package cannot be offered as a new one.
QByteArray manifestText(const QString &platform, qint64 build, const QString &version,
                        qint64 length, const QByteArray &sha256);

// Strict decimal: ASCII digits only, no sign, no overflow.
std::optional<qint64> parseDecimal(QStringView text);
// Strict Base64: the canonical padded form only.
std::optional<QByteArray> parseStrictBase64(const QString &text);

} // namespace halvestra
