#pragma once

#include "features/desktop/desktop_update_event.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QObject>

#include <memory>

namespace halvestra {

// The platform's way of updating the app. One object for the whole run; its operations
// complete when the platform has taken them, and what follows arrives as events.
class DesktopUpdater : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopUpdater() override;

    virtual bool supported() const = 0;
    // Adopts the feed and begins: a first check, then checks on the platform's schedule.
    virtual QCoro::Task<void> start(QString feedUrl) = 0;
    // A check that is not user-initiated stays silent about failures.
    virtual QCoro::Task<void> check(bool userInitiated) = 0;
    // Downloads and verifies the offered version.
    virtual QCoro::Task<void> download() = 0;
    virtual QCoro::Task<void> cancel() = 0;
    virtual QCoro::Task<void> installAndRelaunch() = 0;

Q_SIGNALS:
    // A broadcast: events sent while nobody listens are lost.
    void updateEvent(const halvestra::DesktopUpdateEvent &event);
};

// Where no updater exists: not supported, silent, every operation done at once.
class UnsupportedDesktopUpdater final : public DesktopUpdater
{
    Q_OBJECT
public:
    using DesktopUpdater::DesktopUpdater;
    bool supported() const override { return false; }
    QCoro::Task<void> start(QString feedUrl) override;
    QCoro::Task<void> check(bool userInitiated) override;
    QCoro::Task<void> download() override;
    QCoro::Task<void> cancel() override;
    QCoro::Task<void> installAndRelaunch() override;
};

// The updater of this run, by operating system: windows updates itself in the library, every
// other desktop through the native host's updates channel.
extern const Provider<std::shared_ptr<DesktopUpdater>> desktopUpdaterProvider;

} // namespace halvestra
