/*
 * Runs a whole update inside the test process, with a loopback server for feed and package and a
 * log in place of the installer. SetUp brings the server up first because the feed address is made
 * from its origin, then signs the item, sets both routes and builds the updater. Tests swap a
 * route or rebuild the updater, drive it with findOffer() and downloadOffer(), and read the
 * collected events.
 */
#pragma once

#include "features/desktop/windows_desktop_updater.h"
#include "updates/appcast_updater.h"

#include "recording_installer_system.h"
#include "support/fake_pbx/fake_http_server.h"
#include "support/run_sync.h"
#include "support/tls/test_pki.h"
#include "support/update_feed/update_feed.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The Windows updater over a recording system, fetching from a TLS download server on
// loopback whose feed offers build 20 (version 2.0.0) to an app of build 10.
class WindowsUpdaterTest : public ::testing::Test
{
public:
    static constexpr auto packageName = "Halvestra-%1-x64.exe";
    const QString feedPath = QStringLiteral("/desktop/windows/appcast.xml");
    // Must agree with the package name and version 2.0.0, since the server finds the package by
    // this path.
    const QString packagePath = QStringLiteral("/desktop/windows/2.0.0/Halvestra-2.0.0-x64.exe");

    SigningKey key = SigningKey::generate();
    QByteArray package = QByteArray(300'000, 'p') + "installer";
    FeedItem item;
    FakeHttpServer server;
    QTemporaryDir folder;
    // Belongs to the current updater; makeUpdater() replaces it, so do not keep an older copy.
    std::shared_ptr<RecordingInstallerSystem::Log> system;
    // Declared after the server and the folder, so it is destroyed before them.
    std::unique_ptr<halvestra::WindowsDesktopUpdater> updater;
    QList<halvestra::DesktopUpdateEvent> events;

    void SetUp() override
    {
        ASSERT_TRUE(server.listen(TestPki::instance().leafA));
        item = signedItem(20, QStringLiteral("2.0.0"), package);
        serveFeed({item});
        servePackage(HttpResponse::bytes(package, "application/octet-stream"));
        makeUpdater();
    }

    FeedItem signedItem(qint64 build, const QString &version, const QByteArray &bytes) const
    {
        return FeedItem::signedBy(key, QStringLiteral("windows"), QString::fromLatin1(packageName),
                                  build, version, bytes);
    }
    QString feedUrl() const { return server.origin() + feedPath; }
    // The document is built once and copied into the route, so a later change to item needs
    // another call.
    void serveFeed(const QList<FeedItem> &items)
    {
        const QByteArray document = appcastDocument(items, feedUrl());
        server.route("GET", feedPath, [document](const HttpRequest &) {
            return HttpResponse::bytes(document, "application/rss+xml");
        });
    }
    void servePackage(HttpResponse response)
    {
        server.route("GET", packagePath, [response](const HttpRequest &) { return response; });
    }
    // Starts from the real Windows settings and changes what the test must control: folder, own
    // build, key, certificate and gap. Own build 10 makes the signed build 20 an update.
    halvestra::AppcastUpdaterSetup setup(std::chrono::milliseconds gap = std::chrono::seconds(45))
    {
        auto made = halvestra::WindowsDesktopUpdater::windowsSetup();
        // Only the temporary folder exists at this point; "updates" is not created here.
        made.downloadFolder = folder.path() + QStringLiteral("/updates");
        made.ownBuild = [] { return std::optional<qint64>(10); };
        made.settings.publicKey = key.publicKey();
        made.settings.certificates = {TestPki::instance().caA.certificate()};
        made.gap = gap;
        return made;
    }
    void makeUpdater(std::optional<halvestra::AppcastUpdaterSetup> with = std::nullopt)
    {
        auto recording = std::make_unique<RecordingInstallerSystem>();
        // The log has to be taken before the object is moved into the updater.
        system = recording->log;
        // Events of a former updater must not count for the new one.
        events.clear();
        updater = std::make_unique<halvestra::WindowsDesktopUpdater>(with ? *with : setup(),
                                                                     std::move(recording));
        QObject::connect(
            updater.get(), &halvestra::DesktopUpdater::updateEvent, updater.get(),
            [this](const halvestra::DesktopUpdateEvent &event) { events.append(event); });
    }
    // Looks only at the last event. It returns at once if that already has the type, so clear the
    // events before waiting for a second one, and it can miss an event that another follows
    // quickly.
    template<typename E>
    bool waitFor()
    {
        return waitUntil(
            [this] { return !events.isEmpty() && std::holds_alternative<E>(events.last()); },
            std::chrono::seconds(20));
    }
    // Counts over all events since the last clear, wherever they stand.
    template<typename E>
    int count() const
    {
        return int(std::count_if(events.begin(), events.end(), [](const auto &event) {
            return std::holds_alternative<E>(event);
        }));
    }
    QString downloadedFile() const
    {
        return folder.path() + QStringLiteral("/updates/Halvestra-setup.exe");
    }
    // Started with the feed, then a user check that finds the offer.
    void findOffer()
    {
        runSync(updater->start(feedUrl()));
        runSync(updater->check(true));
        // A failed ASSERT in a helper leaves only the helper; the test itself goes on.
        ASSERT_TRUE(waitFor<halvestra::DesktopUpdateFound>());
    }
    // Downloads the offer until the updater reports the end of it (ready, failed, dismissed).
    void downloadOffer()
    {
        runSync(updater->download());
        // Counts the whole list, so an end event left from an earlier download would stop the wait
        // at once. Progress events do not end it.
        ASSERT_TRUE(waitUntil(
            [this] {
                return count<halvestra::DesktopUpdateReady>() +
                           count<halvestra::DesktopUpdateFailed>() +
                           count<halvestra::DesktopUpdateDismissed>() >
                       0;
            },
            std::chrono::seconds(20)));
    }
};
