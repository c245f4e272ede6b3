// The update feed's reader over arbitrary bytes: it either refuses with its own error or picks
// an item that keeps every rule (newer build, a three-part version, the package beside the feed
// over https, a length within the limit, signatures of the right size).
#include "updates/appcast.h"
#include "updates/update_error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace halvestra;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QUrl feed(QStringLiteral("https://dl.example/desktop/windows/appcast.xml"));
    static const AppcastPackageName name{QStringLiteral("Halvestra-%1-x64.exe"),
                                         QStringLiteral("Windows")};
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const auto package = parseAppcast(text, feed, 10, QStringLiteral("pl"), name);
        if (package) {
            require(package->build > 10);
            require(package->url.scheme() == QLatin1String("https"));
            require(package->url == feed.resolved(QUrl(package->offer.version + QLatin1Char('/') +
                                                       name.of(package->offer.version))));
            require(package->offer.sizeBytes > 0 && package->offer.sizeBytes <= maxPackageBytes);
            require(package->signature.size() == 64 && package->manifestSignature.size() == 64);
        }
    } catch (const UpdateError &) {
    }
    return 0;
}
