// Update package figures: verifying a 256 MiB signed package (the package signature and the
// manifest's SHA-256) in-process, and the longest gap of the UI thread's event loop while the
// same package downloads over loopback TLS and verifies. Aims: verification within 1.5x of
// `openssl dgst -sha256` plus `openssl pkeyutl -verify -rawin` on the same file (printed by
// bench/update_verify.sh); the longest gap under 16 ms.
#include "updates/appcast_updater.h"
#include "updates/package_check.h"

#include "support/fake_pbx/fake_http_server.h"
#include "support/tls/test_pki.h"
#include "support/update_feed/update_feed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>

using namespace halvestra;

namespace {

struct NoSystem final : InstallerSystem
{
    bool held = false;
    bool preparePrivateFolder(const QString &path) override { return QDir().mkpath(path); }
    bool lock(const QString &) override { return held = true; }
    void release() override { held = false; }
    bool locked() const override { return held; }
    std::optional<QString> startDetached(const QString &, const QStringList &) override
    {
        return std::nullopt;
    }
    void exitProcess() override {}
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const qint64 size = maxPackageBytes;
    QByteArray package(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; i += 4096)
        package[i] = char(i / 4096);
    const SigningKey key = SigningKey::generate();
    const FeedItem item = FeedItem::signedBy(key, QStringLiteral("linux"),
                                             QStringLiteral("Halvestra-%1-linux-x64.run"), 20,
                                             QStringLiteral("2.0.0"), package);
    const QString path = folder + QStringLiteral("/package.bin");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(package);
    }
    const PackageClaim claim{QStringLiteral("linux"), 20,
                             QStringLiteral("2.0.0"), size,
                             item.signature,          item.manifestSignature};
    QElapsedTimer timer;
    timer.start();
    const bool valid = verifyPackageNow(path, claim, key.publicKey());
    std::printf("verify 256 MiB in-process: %lld ms (%s)\n", timer.elapsed(),
                valid ? "valid" : "INVALID");

    // The server on a thread of its own, so its writes never stall the loop being measured.
    QThread serverThread;
    serverThread.start();
    auto *server = new FakeHttpServer;
    server->moveToThread(&serverThread);
    QString origin;
    QMetaObject::invokeMethod(
        server,
        [&] {
            server->listen(TestPki::instance().leafA);
            origin = server->origin();
            const QString feedPath = QStringLiteral("/desktop/linux/appcast.xml");
            const QByteArray feed = appcastDocument({item}, origin + feedPath);
            server->route("GET", feedPath, [feed](const HttpRequest &) {
                return HttpResponse::bytes(feed, "application/rss+xml");
            });
            server->route("GET",
                          QStringLiteral("/desktop/linux/2.0.0/Halvestra-2.0.0-linux-x64.run"),
                          [&package](const HttpRequest &) {
                              return HttpResponse::bytes(package, "application/octet-stream");
                          });
        },
        Qt::BlockingQueuedConnection);

    AppcastUpdaterSetup setup;
    setup.packageName = {QStringLiteral("Halvestra-%1-linux-x64.run"), QStringLiteral("Linux")};
    setup.platform = QStringLiteral("linux");
    setup.downloadFolder = folder + QStringLiteral("/updates");
    setup.packageFile = QStringLiteral("Halvestra-update.run");
    setup.ownBuild = [] { return std::optional<qint64>(10); };
    setup.settings.publicKey = key.publicKey();
    setup.settings.certificates = {TestPki::instance().caA.certificate()};
    AppcastUpdater updater(setup, std::make_unique<NoSystem>());

    qint64 longest = 0;
    QElapsedTimer gap;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
    QObject::connect(&updater, &AppcastUpdater::found, [&] {
        gap.start();
        probe.start();
        timer.restart();
        updater.download();
    });
    QObject::connect(&updater, &AppcastUpdater::ready, [&] {
        std::printf("download and verify over loopback TLS: %lld ms, longest UI gap %lld ms\n",
                    timer.elapsed(), longest);
        app.quit();
    });
    QObject::connect(&updater, &AppcastUpdater::failed, [&] {
        std::printf("the download failed\n");
        app.exit(1);
    });
    updater.start(origin + QStringLiteral("/desktop/linux/appcast.xml"));
    const int status = app.exec();
    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return status;
}
