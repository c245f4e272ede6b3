#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace halvestra {

// What the user did in the system call UI; id is the call-UI id the controller gave the call.
struct CallUiDtmf
{
    QString id;
    QString digits;
    bool operator==(const CallUiDtmf &) const = default;
};
struct CallUiHeld
{
    QString id;
    bool held = false;
    bool operator==(const CallUiHeld &) const = default;
};
struct CallUiMuted
{
    QString id;
    bool muted = false;
    bool operator==(const CallUiMuted &) const = default;
};
struct CallUiEnded
{
    QString id;
    bool operator==(const CallUiEnded &) const = default;
};
// Declined the incoming call, or let it ring out.
struct CallUiDeclined
{
    QString id;
    bool operator==(const CallUiDeclined &) const = default;
};
// Accepted the incoming call (also what answer() reports).
struct CallUiAccepted
{
    QString id;
    bool operator==(const CallUiAccepted &) const = default;
};

using CallUiEvent =
    std::variant<CallUiDtmf, CallUiHeld, CallUiMuted, CallUiEnded, CallUiDeclined, CallUiAccepted>;

QString callUiEventId(const CallUiEvent &event);

// Why a call ended elsewhere: taken on another device of the same extension.
enum class RemoteEndReason { answeredElsewhere };
// "answered-elsewhere".
QString toWire(RemoteEndReason reason);

// The seam between the phone controller and the operating system's own call presentation.
// Every operation names the call by its call-UI id, a UUID the controller makes per call.
class CallUiGateway : public QObject
{
    Q_OBJECT
public:
    explicit CallUiGateway(QObject *parent = nullptr);
    ~CallUiGateway() override;

    // Whether the microphone may be used.
    virtual QCoro::Task<bool> requestMicrophone() = 0;
    // name: the dialled contact's name, else the number.
    virtual QCoro::Task<void> startOutgoing(QString id, QString name, QString number) = 0;
    // name: the caller's name, else the number, else the empty text.
    virtual QCoro::Task<void> showIncoming(QString id, QString name,
                                           std::optional<QString> number) = 0;
    // Accepts the shown incoming call; reported as CallUiAccepted, which makes the controller
    // answer the SIP call.
    virtual QCoro::Task<void> answer(QString id) = 0;
    virtual QCoro::Task<void> end(QString id) = 0;
    // Removes a call that ended elsewhere; true when the system UI handled it (else the
    // controller falls back to end).
    virtual QCoro::Task<bool> endRemotely(QString id, RemoteEndReason reason) = 0;
    virtual QCoro::Task<void> setHeld(QString id, bool held) = 0;
    virtual QCoro::Task<void> setMuted(QString id, bool muted) = 0;
    virtual QCoro::Task<void> setConnected(QString id) = 0;
    virtual QCoro::Task<void> setVideo(QString id, bool video) = 0;

Q_SIGNALS:
    void callUiEvent(const halvestra::CallUiEvent &event);
};

} // namespace halvestra
