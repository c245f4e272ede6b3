#pragma once

#include "updates/appcast.h"
#include "updates/installer_system.h"
#include "updates/update_error.h"
#include "updates/update_settings.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class QNetworkAccessManager;

namespace halvestra {

class UpdateFetch;

// What differs between the systems that update themselves from an appcast.
struct AppcastUpdaterSetup
{
    AppcastPackageName packageName;
    QString platform;           // named in the signed manifest: "windows", "linux"
    QString downloadFolder;     // made private when a download starts
    QString packageFile;        // the package's file name in it
    QStringList startArguments; // given to the started package
    std::function<std::optional<qint64>()> ownBuild;
    QString language; // picks the release notes
    UpdateSettings settings;
    std::chrono::milliseconds gap = std::chrono::seconds(45);
    std::chrono::milliseconds checkInterval = std::chrono::hours(6);
    qint64 feedLimit = 1'048'576;
};

// This build's setup on one system: the build's settings and number, an "updates" folder in the
// app's data, release notes in the system's language; what the system's packages are called and
// how they start, as given.
AppcastUpdaterSetup appcastSetupOfThisBuild(QString platform, AppcastPackageName packageName,
                                            QString packageFile, QStringList startArguments);

// Reads the feed, downloads the newest acceptable package piece by piece into a private
// folder, locks it and checks both of its signatures off the UI thread, and on request starts
// it and ends this process. Nothing downloaded is started, or left on disk, unless it verified.
// Reports through its signals only; the decisions belong to whoever drives it.
class AppcastUpdater : public QObject
{
    Q_OBJECT
public:
    enum class Failure { network, signature };

    AppcastUpdater(AppcastUpdaterSetup setup, std::unique_ptr<InstallerSystem> system,
                   QObject *parent = nullptr);
    // Stops every transfer and timer and releases the lock; nothing is reported afterwards.
    ~AppcastUpdater() override;

    // Adopts the feed and checks at once and every checkInterval. Throws UpdateError
    // "Invalid feed" for anything but a plain https address.
    void start(const QString &feedUrl);
    // Adopts the feed for every later check; throws as start does and then keeps no feed.
    void adoptFeed(const QString &feedUrl);
    // A user-initiated check reports failures and an empty result; a background one is quiet.
    // Without a valid feed a user-initiated check fails at once.
    void check(bool userInitiated);
    void download();
    void cancel();
    // Throws UpdateError "No verified installer" or the start's failure.
    void installAndRelaunch();

    bool checking() const { return m_checking; }
    bool downloading() const { return m_downloading; }
    QString packagePath() const;

Q_SIGNALS:
    void found(const halvestra::AppcastOffer &offer);
    void notFound();
    void downloadStarted();
    void progress(qint64 received, qint64 expected);
    void ready();
    void failed(halvestra::AppcastUpdater::Failure failure);
    void dismissed();

private:
    void checkDone(const QByteArray &body, std::optional<UpdateError> error, quint64 generation);
    void downloadDone(std::optional<UpdateError> error, quint64 download);
    void verified(bool valid, quint64 download);
    void cleanUp(quint64 download);
    bool isCurrent(quint64 download) const { return m_download == download && download != 0; }

    AppcastUpdaterSetup m_setup;
    std::unique_ptr<InstallerSystem> m_system;
    QNetworkAccessManager *m_network;
    QTimer m_checkTimer;
    std::optional<QUrl> m_feed;
    std::optional<AppcastPackage> m_package;
    QPointer<UpdateFetch> m_feedFetch;
    QPointer<UpdateFetch> m_packageFetch;
    bool m_verified = false;
    bool m_checking = false;
    bool m_report = false;
    bool m_downloading = false;
    quint64 m_generation = 0;
    quint64 m_download = 0; // the running download's number; 0 when none or cancelled
    std::unique_ptr<QFile> m_file;
    qint64 m_received = 0;
};

} // namespace halvestra
