/*
 * Checks that a package file is accepted only with the claim that was signed for it. The fixture
 * writes the file and signs a matching claim with a fresh key, and the first test then spoils the
 * claim, the key or the path one at a time. The second test makes a key with openssl, runs the
 * signing script and passes its printed attributes to the same check, which holds script and app
 * to one format.
 */
#include "updates/appcast.h"
#include "updates/package_check.h"

#include "support/update_feed/update_feed.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

class PackageCheck : public ::testing::Test
{
protected:
    // Must stay above path: members are initialised in the order of declaration, and path is built
    // from dir.
    QTemporaryDir dir;
    SigningKey key = SigningKey::generate();
    // 70,003 bytes, more than 64 KiB, with an ending unlike the rest.
    QByteArray bytes = QByteArray(70'000, 'z') + "end";
    QString path = dir.filePath(QStringLiteral("package.run"));

    void SetUp() override
    {
        // The file is flushed and closed when it goes out of scope, before a test body reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    PackageClaim claim(qint64 build = 20, const QString &version = QStringLiteral("2.0.0")) const
    {
        // Signs the build and version it is given, so a call without arguments fits the file on
        // disk.
        const FeedItem item = FeedItem::signedBy(key, QStringLiteral("linux"),
                                                 QStringLiteral("p-%1"), build, version, bytes);
        return {QStringLiteral("linux"), build, version, bytes.size(), item.signature,
                item.manifestSignature};
    }
};

TEST_F(PackageCheck, AcceptsOnlyTheSignedClaim)
{
    EXPECT_TRUE(verifyPackageNow(path, claim(), key.publicKey()));
    // result() blocks until the worker has finished.
    EXPECT_TRUE(verifyPackage(path, claim(), key.publicKey()).result()) << "on a worker too";

    // Each claim from here starts as a good one and keeps its signatures while one field changes,
    // so that field alone causes the refusal.
    PackageClaim other = claim();
    other.build = 21;
    EXPECT_FALSE(verifyPackageNow(path, other, key.publicKey())) << "another build";
    other = claim();
    other.platform = QStringLiteral("windows");
    EXPECT_FALSE(verifyPackageNow(path, other, key.publicKey())) << "another platform";
    other = claim();
    other.sizeBytes -= 1;
    EXPECT_FALSE(verifyPackageNow(path, other, key.publicKey())) << "another size";
    // The claim is right, but the public key belongs to another, newly made pair.
    EXPECT_FALSE(verifyPackageNow(path, claim(), SigningKey::generate().publicKey()));
    EXPECT_FALSE(verifyPackageNow(path, claim(), QByteArray())) << "no key refuses everything";
    other = claim();
    other.sizeBytes = maxPackageBytes + 1;
    EXPECT_FALSE(verifyPackageNow(path, other, key.publicKey()));
    EXPECT_FALSE(
        verifyPackageNow(dir.filePath(QStringLiteral("missing")), claim(), key.publicKey()));
}

TEST_F(PackageCheck, TheSigningToolSignsWhatTheAppAccepts)
{
    const QString pem = dir.filePath(QStringLiteral("key.pem"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"),
                                {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                 QStringLiteral("ed25519"), QStringLiteral("-out"), pem}),
              0);
    QProcess publicKey;
    publicKey.start(QStringLiteral("openssl"),
                    {QStringLiteral("pkey"), QStringLiteral("-in"), pem, QStringLiteral("-pubout"),
                     QStringLiteral("-outform"), QStringLiteral("DER")});
    ASSERT_TRUE(publicKey.waitForFinished());
    // In DER form an Ed25519 public key is a short fixed header followed by the 32 raw bytes, so
    // the raw key is the tail.
    const QByteArray raw = publicKey.readAllStandardOutput().right(32);

    QProcess tool;
    // The source folder macro must be a string literal, since it is joined to the path at compile
    // time.
    tool.start(QStringLiteral(HALVESTRA_SOURCE_DIR "/tools/updates/sign-update.sh"),
               {pem, QStringLiteral("linux"), QStringLiteral("20"), QStringLiteral("2.0.0"), path});
    ASSERT_TRUE(tool.waitForFinished(30'000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QString line = QString::fromUtf8(tool.readAllStandardOutput());
    // Reads one attribute from the printed line. A missing one gives an empty text, which as a
    // length becomes 0. The name goes into the pattern unescaped, so it must hold no special
    // characters.
    const auto attribute = [&](const QString &name) {
        const auto match = QRegularExpression(name + QStringLiteral("=\"([^\"]*)\"")).match(line);
        return match.captured(1);
    };
    // Platform, build and version must repeat the arguments given to the script, or this would not
    // be the claim it signed.
    const PackageClaim signedByTool{
        QStringLiteral("linux"),
        20,
        QStringLiteral("2.0.0"),
        attribute(QStringLiteral("length")).toLongLong(),
        *parseStrictBase64(attribute(QStringLiteral("sparkle:edSignature"))),
        *parseStrictBase64(attribute(QStringLiteral("hv:manifestSignature")))};
    EXPECT_TRUE(verifyPackageNow(path, signedByTool, raw));
}

} // namespace
