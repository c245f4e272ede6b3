#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace halvestra {

// A call announced by a wake push, and its withdrawal. No push service wakes this app, so
// neither is ever made; they carry nothing yet.
struct WakeCall
{
    bool operator==(const WakeCall &) const = default;
};
struct WakeCancel
{
    bool operator==(const WakeCancel &) const = default;
};

// Calls announced by push messages while the app sleeps (phones only).
class PushWakeGateway : public QObject
{
    Q_OBJECT
public:
    explicit PushWakeGateway(QObject *parent = nullptr);
    ~PushWakeGateway() override;

    // Wakes that arrived before the app listened.
    virtual QCoro::Task<QList<WakeCall>> takePending() = 0;

Q_SIGNALS:
    void wake(const halvestra::WakeCall &call);
    void cancellation(const halvestra::WakeCancel &cancel);
    void tokenChanged();
    // The system call UI connected or ended an announced call (its call-UI id).
    void callConnected(const QString &callUiId);
    void callEnded(const QString &callUiId);
};

// No push service reaches this machine: nothing is pending and no signal is ever emitted.
class NativePushWakeGateway final : public PushWakeGateway
{
    Q_OBJECT
public:
    using PushWakeGateway::PushWakeGateway;
    QCoro::Task<QList<WakeCall>> takePending() override;
};

extern const Provider<std::shared_ptr<PushWakeGateway>> pushWakeGatewayProvider;

} // namespace halvestra
