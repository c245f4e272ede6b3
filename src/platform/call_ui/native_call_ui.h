#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace halvestra {

// How a call is described to the phone's own call UI.
struct NativeCallParams
{
    struct Android
    {
        bool customNotification = false;
        bool showLogo = false;
        QString ringtonePath;
        bool operator==(const Android &) const = default;
    };
    struct Ios
    {
        QString iconName;
        QString handleType;
        bool supportsVideo = false;
        int maximumCallGroups = 0;
        int maximumCallsPerCallGroup = 0;
        bool supportsDtmf = false;
        bool supportsHolding = false;
        bool supportsGrouping = false;
        bool supportsUngrouping = false;
        bool includesCallsInRecents = false;
        QString ringtonePath;
        QString audioSessionMode;
        bool audioSessionActive = false;
        bool operator==(const Ios &) const = default;
    };
    enum class CallType { audio, video };

    QString id;
    QString callerName;
    QString appName;
    QString handle;
    CallType type = CallType::audio;
    int ringDurationMs = 0;
    bool accepted = false;
    Android android;
    Ios ios;

    bool operator==(const NativeCallParams &) const = default;
};

enum class NativeCallUiEventKind {
    incoming,
    start,
    accept,
    decline,
    ended,
    timeout, // rang out
    connected,
    callback,
    toggleMute,
    toggleHold,
    toggleDtmf,
    toggleGroup,
    toggleAudioSession,
    custom,
};

// What the phone's call UI reports. Answers, declines, endings and time-outs carry the call's
// description; the toggles and time-outs carry the call's id and their value.
struct NativeCallUiEvent
{
    NativeCallUiEventKind kind = NativeCallUiEventKind::custom;
    std::optional<NativeCallParams> call;
    QString id;
    bool muted = false;
    bool held = false;
    QString digits;
};

// The phone's own call UI (the system incoming-call screen and in-call controls).
class NativeCallUi : public QObject
{
    Q_OBJECT
public:
    explicit NativeCallUi(QObject *parent = nullptr);
    ~NativeCallUi() override;

    virtual QCoro::Task<void> startCall(NativeCallParams params) = 0;
    // Completes once the call is shown.
    virtual QCoro::Task<void> showIncoming(NativeCallParams params) = 0;
    virtual QCoro::Task<void> endCall(QString id) = 0;
    virtual QCoro::Task<void> setHeld(QString id, bool held) = 0;
    virtual QCoro::Task<void> setMuted(QString id, bool muted) = 0;
    virtual QCoro::Task<void> setConnected(QString id) = 0;

Q_SIGNALS:
    void eventReceived(const halvestra::NativeCallUiEvent &event);
};

// This machine has no phone call UI: every request completes at once and no event comes.
class AbsentNativeCallUi final : public NativeCallUi
{
    Q_OBJECT
public:
    using NativeCallUi::NativeCallUi;
    QCoro::Task<void> startCall(NativeCallParams params) override;
    QCoro::Task<void> showIncoming(NativeCallParams params) override;
    QCoro::Task<void> endCall(QString id) override;
    QCoro::Task<void> setHeld(QString id, bool held) override;
    QCoro::Task<void> setMuted(QString id, bool muted) override;
    QCoro::Task<void> setConnected(QString id) override;
};

extern const Provider<std::shared_ptr<NativeCallUi>> nativeCallUiProvider;

} // namespace halvestra
