#pragma once

#include "talvenet/enums.h"
#include "talvenet/event_manager/event_manager.h"
#include "talvenet/request_sender.h"
#include "talvenet/timers.h"
#include "talvenet/uri.h"

#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvenet {

class IncomingMessage;
class IncomingRequest;
class IncomingResponse;
class OutgoingRequest;
class UserAgentInterface;

// The call session that owns a dialog: it receives the checked in-dialog requests.
class DialogOwner
{
public:
    virtual ~DialogOwner() = default;
    virtual UserAgentInterface *ua() const = 0;
    virtual void receiveRequest(const std::shared_ptr<IncomingRequest> &request) = 0;
};

struct DialogId
{
    std::string call_id;
    std::string local_tag;
    std::string remote_tag;

    // "call_id", "local_tag" and "remote_tag".
    static DialogId fromMap(const QVariantMap &map);
    // The three values without separator: the key the user agent files the dialog under.
    std::string toString() const { return call_id + local_tag + remote_tag; }
    bool operator==(const DialogId &) const = default;
};

enum class DialogState { EARLY = 1, CONFIRMED = 2 };
enum class DialogType { UAC, UAS };

class DialogRequestSender;

struct DialogRequestOptions
{
    std::vector<std::string> extraHeaders;
    std::shared_ptr<EventManager> eventHandlers; // a new one without handlers when absent
    std::optional<std::string> body;
};

// One SIP dialog of a call session: identity, both CSeq spaces, route set and remote target. It
// builds the in-dialog requests of its owner and checks every request received in it.
class Dialog
{
public:
    // Throws TypeError "unable to create a Dialog without Contact header field" when the message
    // has no Contact; registers with the owner's user agent otherwise.
    Dialog(DialogOwner *owner, IncomingMessage &message, DialogType type,
           std::optional<DialogState> state = std::nullopt);
    ~Dialog();
    Dialog(const Dialog &) = delete;
    Dialog &operator=(const Dialog &) = delete;

    DialogOwner *owner;
    UserAgentInterface *_ua;
    DialogId id;
    DialogState state = DialogState::CONFIRMED;
    std::optional<std::int64_t> local_cseq;
    std::optional<std::int64_t> remote_cseq;
    std::optional<std::int64_t> ack_cseq;
    std::optional<URI> local_uri;
    std::optional<URI> remote_uri;
    std::optional<URI> remote_target;
    std::vector<std::string> route_set;
    bool uac_pending_reply = false;
    bool uas_pending_reply = false;

    void update(IncomingMessage &message, DialogType type);
    void terminate();
    std::shared_ptr<OutgoingRequest> sendRequest(SipMethod method,
                                                 DialogRequestOptions options = {});
    void receiveRequest(const std::shared_ptr<IncomingRequest> &request);

private:
    std::shared_ptr<OutgoingRequest> createRequest(SipMethod method,
                                                   std::vector<std::string> extraHeaders,
                                                   std::optional<std::string> body);
    bool checkInDialogRequest(const std::shared_ptr<IncomingRequest> &request);

    bool m_registered = false;
    std::vector<std::shared_ptr<DialogRequestSender>> m_senders;
    std::vector<Listener> m_requestListeners; // state handlers on received requests' transactions
};

// Sends one in-dialog request and turns its responses into success, failure and dialog-error
// events on the caller's handlers.
class DialogRequestSender final :
    public RequestSenderListener,
    public std::enable_shared_from_this<DialogRequestSender>
{
public:
    DialogRequestSender(Dialog *dialog, std::shared_ptr<OutgoingRequest> request,
                        std::shared_ptr<EventManager> eventHandlers);
    ~DialogRequestSender();

    void send();
    const std::shared_ptr<OutgoingRequest> &request() const { return _request; }
    // A final outcome was reported; the sender may be dropped.
    bool finished() const { return m_finished; }
    // Its dialog is gone: a late outcome still reaches the caller, the dialog is left alone.
    void detachDialog() { _dialog = nullptr; }

private:
    // RequestSenderListener
    void onReceiveResponse(const std::shared_ptr<IncomingResponse> &response) override;
    void onRequestTimeout() override;
    void onTransportError() override;
    void onAuthenticated(const std::shared_ptr<OutgoingRequest> &resend) override;

    void watchPendingReply();
    bool offerRequest() const;

    Dialog *_dialog;
    UserAgentInterface *_ua;
    std::shared_ptr<OutgoingRequest> _request;
    std::shared_ptr<EventManager> _eventHandlers;
    std::shared_ptr<RequestSender> _request_sender;
    Listener m_onState;
    Timer m_rearm;
    bool m_finished = false;
    bool m_watchDone = false;
};

} // namespace talvenet
