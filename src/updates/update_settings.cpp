/*
 * Assembles the updater's settings from build-time macros, which test builds may override from the
 * environment.
 */
#include "updates/update_settings.h"

#include "updates/appcast.h"

namespace halvestra {

namespace {

QByteArray keyFrom(const QString &base64)
{
    // A key of any other length, say 31 bytes, becomes an empty one, which verifyEd25519() refuses
    // by its size.
    const auto key = parseStrictBase64(base64);
    return key && key->size() == 32 ? *key : QByteArray();
}

} // namespace

UpdateSettings UpdateSettings::ofThisBuild()
{
    UpdateSettings settings{QStringLiteral("https://") + QStringLiteral(HALVESTRA_UPDATE_HOST),
                            keyFrom(QStringLiteral(HALVESTRA_UPDATE_KEY)),
                            {},
                            HALVESTRA_BUILD_NUMBER};
#ifdef HALVESTRA_UPDATE_TEST_TRUST
    if (const QString origin = qEnvironmentVariable("HALVESTRA_UPDATE_TEST_ORIGIN");
        !origin.isEmpty())
        settings.origin = origin;
    // A malformed key here replaces the built-in one with an empty key, whereas a malformed build
    // number below leaves the built-in number in place.
    if (const QString key = qEnvironmentVariable("HALVESTRA_UPDATE_TEST_KEY"); !key.isEmpty())
        settings.publicKey = keyFrom(key);
    if (const QString ca = qEnvironmentVariable("HALVESTRA_UPDATE_TEST_CA"); !ca.isEmpty())
        settings.certificates = QSslCertificate::fromPath(ca);
    if (const auto build = parseDecimal(qEnvironmentVariable("HALVESTRA_UPDATE_TEST_BUILD")))
        settings.build = *build;
#endif
    return settings;
}

} // namespace halvestra
