/*
 * Takes the place of the real installer system in updater tests, so lock, start and exit can be
 * followed while no program runs. The updater owns the object, so the test keeps the shared Log to
 * read results and to set a failure.
 */
#pragma once

#include "updates/installer_system.h"

#include <QDir>
#include <QFileInfo>

// Records the calls an updater makes on the system; its lock holds while the file exists.
struct RecordingInstallerSystem final : halvestra::InstallerSystem
{
    struct Log
    {
        QStringList calls;
        QString startedPath;
        QStringList startedArguments;
        // Empty means the start succeeds; a message set here beforehand is returned as the
        // failure.
        std::optional<QString> startFailure;
        bool exited = false;
        bool locked = false;
    };
    std::shared_ptr<Log> log = std::make_shared<Log>();

    bool preparePrivateFolder(const QString &path) override { return QDir().mkpath(path); }
    bool lock(const QString &path) override
    {
        log->calls.append(QStringLiteral("lock"));
        // Looked up once; deleting the file later does not clear the flag.
        log->locked = QFileInfo::exists(path);
        return log->locked;
    }
    void release() override
    {
        // A release with no lock held leaves no entry in the calls.
        if (log->locked)
            log->calls.append(QStringLiteral("release"));
        log->locked = false;
    }
    bool locked() const override { return log->locked; }
    std::optional<QString> startDetached(const QString &path, const QStringList &arguments) override
    {
        log->calls.append(QStringLiteral("start"));
        log->startedPath = path;
        log->startedArguments = arguments;
        return log->startFailure;
    }
    // Returns to the caller, so the test can go on and look at the log.
    void exitProcess() override { log->exited = true; }
};
