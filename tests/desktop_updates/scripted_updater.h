/*
 * Stands in for the platform updater in tests: each operation leaves a line in a list, and
 * report() sends events the other way, to whoever listens to the updater.
 */
#pragma once

#include "features/desktop/desktop_updater.h"

#include <QStringList>

// An updater that records the operations it is asked for and reports what the test makes it.
class ScriptedUpdater final : public halvestra::DesktopUpdater
{
public:
    bool isSupported = true;
    // When set, operations are still recorded but then fail with an exception.
    bool failOperations = false;
    QStringList operations;

    bool supported() const override { return isSupported; }
    QCoro::Task<void> start(QString feedUrl) override
    {
        return record(QStringLiteral("start ") + feedUrl);
    }
    QCoro::Task<void> check(bool userInitiated) override
    {
        return record(userInitiated ? QStringLiteral("check user")
                                    : QStringLiteral("check background"));
    }
    QCoro::Task<void> download() override { return record(QStringLiteral("download")); }
    QCoro::Task<void> cancel() override { return record(QStringLiteral("cancel")); }
    QCoro::Task<void> installAndRelaunch() override { return record(QStringLiteral("install")); }

    void report(const halvestra::DesktopUpdateEvent &event) { Q_EMIT updateEvent(event); }

private:
    // A QCoro task starts running when called, so the operation is in the list before the caller
    // awaits anything. The text is taken by value so that the coroutine has its own copy.
    QCoro::Task<void> record(QString operation)
    {
        operations.append(operation);
        if (failOperations)
            throw std::runtime_error("refused");
        // Makes this function a coroutine, so the exception above travels in the task instead of
        // leaving the call directly.
        co_return;
    }
};
