/*
 * Drives an update from the feed to the started package as a chain of callbacks. check() fetches
 * the feed into a buffer and checkDone() parses it into m_package; download() streams that package
 * to disk, downloadDone() locks the file and hands it to a worker, and verified() takes the
 * answer. Two numbers keep late answers out: m_generation marks checks that a download overtook,
 * and m_download names the running download, zero once cancelled. Failure, cancellation and
 * success all end in cleanUp(); installAndRelaunch() then needs both m_verified and the held lock.
 */
#include "updates/appcast_updater.h"

#include "updates/package_check.h"
#include "updates/update_fetch.h"

#include <QFile>
#include <QFutureWatcher>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QStringDecoder>

namespace halvestra {

AppcastUpdaterSetup appcastSetupOfThisBuild(QString platform, AppcastPackageName packageName,
                                            QString packageFile, QStringList startArguments)
{
    AppcastUpdaterSetup setup;
    setup.packageName = std::move(packageName);
    setup.platform = std::move(platform);
    setup.downloadFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                           QStringLiteral("/updates");
    setup.packageFile = std::move(packageFile);
    setup.startArguments = std::move(startArguments);
    setup.settings = UpdateSettings::ofThisBuild();
    // The lambda holds its own copy of the number: the setup is moved into the updater later, so a
    // reference into it would dangle.
    setup.ownBuild = [build = setup.settings.build] { return std::optional<qint64>(build); };
    // "pl_PL" and "pl-PL" both give "pl".
    setup.language =
        QLocale::system().name().section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    return setup;
}

AppcastUpdater::AppcastUpdater(AppcastUpdaterSetup setup, std::unique_ptr<InstallerSystem> system,
                               QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_system(std::move(system))
    , m_network(new QNetworkAccessManager(this))
{
    connect(&m_checkTimer, &QTimer::timeout, this, [this] { check(false); });
}

AppcastUpdater::~AppcastUpdater()
{
    // Nothing is emitted from here on. Deleting a fetch aborts it without its done callback, so
    // neither checkDone() nor downloadDone() runs during teardown.
    blockSignals(true);
    m_checkTimer.stop();
    delete m_feedFetch;
    delete m_packageFetch;
    if (!m_verified && m_downloading)
        QFile::remove(packagePath());
    m_system->release();
}

QString AppcastUpdater::packagePath() const
{
    return m_setup.downloadFolder + QLatin1Char('/') + m_setup.packageFile;
}

void AppcastUpdater::adoptFeed(const QString &feedUrl)
{
    const QUrl feed(feedUrl, QUrl::StrictMode);
    // A refused address also drops the feed adopted before, so later background checks return at
    // once instead of asking the old server.
    if (!feed.isValid() || feed.scheme() != QLatin1String("https") || feed.host().isEmpty() ||
        !feed.userInfo().isEmpty()) {
        m_feed.reset();
        throw UpdateError(UpdateError::Kind::format, QStringLiteral("Invalid feed"));
    }
    m_feed = feed;
}

void AppcastUpdater::start(const QString &feedUrl)
{
    // Throws before the timer is touched, so a refused address starts no schedule.
    adoptFeed(feedUrl);
    m_checkTimer.start(m_setup.checkInterval);
    check(false);
}

void AppcastUpdater::check(bool userInitiated)
{
    if (!m_feed) {
        // Nobody would ever answer a user waiting on a check that cannot run.
        if (userInitiated)
            Q_EMIT failed(Failure::network);
        return;
    }
    // m_package must not change during a download, because downloadDone() builds its claim from
    // it. A lock held afterwards means a verified package is already waiting.
    if (m_downloading || m_system->locked())
        return;
    // A user's check that meets a running background one joins it: no second fetch starts, but the
    // pending answer will be reported.
    m_report = m_report || userInitiated;
    if (m_checking)
        return;
    m_checking = true;
    const quint64 generation = m_generation;
    const std::optional<qint64> build = m_setup.ownBuild ? m_setup.ownBuild() : std::nullopt;
    if (!build) {
        checkDone({}, UpdateError(UpdateError::Kind::format, QStringLiteral("Unknown build")),
                  generation);
        return;
    }
    // Shared by the two callbacks: the sink fills the buffer and the done callback reads it, after
    // check() itself has returned.
    auto body = std::make_shared<QByteArray>();
    const qint64 limit = m_setup.feedLimit;
    m_feedFetch = new UpdateFetch(
        *m_network, *m_feed, m_setup.gap, m_setup.settings.certificates,
        [body, limit](const QByteArray &piece) {
            // Tested before appending, so the buffer never outgrows the limit: at the default
            // 1,048,576, a body of 1,048,000 bytes refuses a piece of 1,000.
            if (body->size() + piece.size() > limit)
                throw UpdateError(UpdateError::Kind::format, QStringLiteral("Appcast too large"));
            body->append(piece);
        },
        [this, body, generation](std::optional<UpdateError> error) {
            checkDone(*body, std::move(error), generation);
        },
        this);
}

void AppcastUpdater::checkDone(const QByteArray &body, std::optional<UpdateError> error,
                               quint64 generation)
{
    // Deferred, since this usually runs inside the fetch's own finish() and a plain delete would
    // destroy the object still executing.
    if (m_feedFetch)
        m_feedFetch->deleteLater();
    const bool report = m_report;
    // Both flags are cleared before the generation test; otherwise an overtaken check would leave
    // m_checking set and block later ones.
    m_checking = false;
    m_report = false;
    // A download began meanwhile: whatever the feed said no longer matters.
    if (generation != m_generation)
        return;
    std::optional<AppcastPackage> package;
    if (!error) {
        // Stateless makes a sequence cut off at the end of the body an error instead of holding it
        // back for a next call.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(body);
        try {
            if (utf8.hasError())
                throw UpdateError(UpdateError::Kind::format, QStringLiteral("Appcast not UTF-8"));
            package = parseAppcast(text, *m_feed, *m_setup.ownBuild(), m_setup.language,
                                   m_setup.packageName);
        } catch (const UpdateError &failure) {
            error = failure;
        }
    }
    // A failed check leaves m_package alone, so an offer found earlier can still be downloaded.
    if (error) {
        if (report)
            Q_EMIT failed(Failure::network);
        return;
    }
    // Even a background check emits notFound() when an earlier offer has gone from the feed, so
    // whoever shows it can withdraw it.
    const bool hadPackage = m_package.has_value();
    m_package = package;
    if (m_package)
        Q_EMIT found(m_package->offer);
    else if (report || hadPackage)
        Q_EMIT notFound();
}

void AppcastUpdater::download()
{
    if (!m_package || m_downloading || m_system->locked())
        return;
    m_downloading = true;
    // A check begun at generation 0 now finds 1 and is dropped by checkDone(), which keeps
    // m_package stable for this download.
    ++m_generation;
    // Counting starts at 1, so 0 is free to mean "none", and a late answer for download 1 cannot
    // pass for download 2.
    static quint64 downloads = 0;
    const quint64 id = ++downloads;
    m_download = id;
    m_verified = false;
    m_received = 0;
    Q_EMIT downloadStarted();
    if (!m_system->preparePrivateFolder(m_setup.downloadFolder)) {
        downloadDone(UpdateError(UpdateError::Kind::fileSystem,
                                 QStringLiteral("Cannot prepare the download folder")),
                     id);
        return;
    }
    // A package left by an earlier run may be read-only from its lock and would refuse to open for
    // writing. The permissions below also apply only to a newly created file.
    QFile::remove(packagePath());
    m_file = std::make_unique<QFile>(packagePath());
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate,
                      QFile::ReadOwner | QFile::WriteOwner)) {
        downloadDone(UpdateError(UpdateError::Kind::fileSystem, m_file->errorString()), id);
        return;
    }
    const qint64 expected = m_package->offer.sizeBytes;
    m_packageFetch = new UpdateFetch(
        *m_network, m_package->url, m_setup.gap, m_setup.settings.certificates,
        [this, expected](const QByteArray &piece) {
            m_received += piece.size();
            // With 1,000 bytes announced and 990 received, a piece of 20 makes 1,010 and is
            // refused unwritten. A body that ends short passes here and fails the size comparison
            // in verifyPackageNow().
            if (m_received > expected)
                throw UpdateError(UpdateError::Kind::format, QStringLiteral("Oversized installer"));
            if (m_file->write(piece) != piece.size())
                throw UpdateError(UpdateError::Kind::fileSystem, m_file->errorString());
            Q_EMIT progress(m_received, expected);
        },
        [this, id](std::optional<UpdateError> error) { downloadDone(std::move(error), id); }, this);
}

void AppcastUpdater::cancel()
{
    if (m_download == 0 || m_verified)
        return;
    const quint64 id = m_download;
    // Cleared before cleanUp(), which recognises a cancellation by the mismatch with id and then
    // emits dismissed().
    m_download = 0;
    // A transfer ends here; a running verification ends as cancelled when its answer comes.
    if (m_packageFetch) {
        // Deleting the fetch suppresses its done callback, so downloadDone() will not come and the
        // clean-up has to happen here.
        delete m_packageFetch;
        cleanUp(id);
    }
}

void AppcastUpdater::downloadDone(std::optional<UpdateError> error, quint64 download)
{
    if (m_packageFetch)
        m_packageFetch->deleteLater();
    // Closed before locking: this flushes buffered bytes, and a changed file mode would not affect
    // a descriptor already open for writing.
    if (m_file)
        m_file->close();
    if (!isCurrent(download)) {
        cleanUp(download);
        return;
    }
    if (!error && !m_system->lock(packagePath()))
        error = UpdateError(UpdateError::Kind::fileSystem, QStringLiteral("Cannot lock installer"));
    if (error) {
        Q_EMIT failed(error->kind() == UpdateError::Kind::format ? Failure::signature
                                                                 : Failure::network);
        cleanUp(download);
        return;
    }
    const PackageClaim claim{m_setup.platform,         m_package->build,
                             m_package->offer.version, m_package->offer.sizeBytes,
                             m_package->signature,     m_package->manifestSignature};
    auto *watcher = new QFutureWatcher<bool>(this);
    // Connected before setFuture(), so that a verification that finishes quickly is not missed.
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, download] {
        watcher->deleteLater();
        verified(watcher->result(), download);
    });
    watcher->setFuture(verifyPackage(packagePath(), claim, m_setup.settings.publicKey));
}

void AppcastUpdater::verified(bool valid, quint64 download)
{
    if (!isCurrent(download)) {
        cleanUp(download);
        return;
    }
    if (!valid) {
        Q_EMIT failed(Failure::signature);
        cleanUp(download);
        return;
    }
    // Set before cleanUp(), which would otherwise release the lock and delete the file. ready()
    // comes last, so a slot may call installAndRelaunch() directly.
    m_verified = true;
    cleanUp(download);
    Q_EMIT ready();
}

void AppcastUpdater::cleanUp(quint64 download)
{
    // Read before m_download is reset below, since that would make a normal end look like a
    // cancellation.
    const bool cancelled = m_download != download;
    m_file.reset();
    if (!m_verified) {
        m_system->release();
        QFile::remove(packagePath());
    }
    if (!cancelled)
        m_download = 0;
    m_downloading = false;
    if (cancelled)
        Q_EMIT dismissed();
}

void AppcastUpdater::installAndRelaunch()
{
    if (!m_verified || !m_system->locked())
        throw UpdateError(UpdateError::Kind::state, QStringLiteral("No verified installer"));
    if (const auto failure = m_system->startDetached(packagePath(), m_setup.startArguments)) {
        // Made executable for the start: it does not stay behind unlocked.
        m_verified = false;
        m_system->release();
        QFile::remove(packagePath());
        throw UpdateError(UpdateError::Kind::fileSystem, *failure);
    }
    m_system->exitProcess();
}

} // namespace halvestra
