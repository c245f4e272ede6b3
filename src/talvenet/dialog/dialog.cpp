/*
 * Keeps the state of one SIP dialog and runs the requests sent and received inside it. A dialog is
 * built from the message that starts it, files itself with the user agent, and then numbers
 * outgoing requests from its local CSeq and checks incoming ones against the remote CSeq. Each
 * outgoing request gets a sender that reports the outcome to the caller's event handlers. Two
 * flags, one per direction, mark an offer still waiting for its answer, so that offers from both
 * sides do not overlap. Senders can outlive the dialog, so they are detached before it goes.
 */
#include "talvenet/dialog/dialog.h"

#include "talvenet/event_manager/internal_events.h"
#include "talvenet/exceptions.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/outgoing_request.h"
#include "talvenet/random_source.h"
#include "talvenet/request_sender.h"
#include "talvenet/transactions/replies.h"
#include "talvenet/transactions/transaction_base.h"
#include "talvenet/user_agent_interface.h"

#include <algorithm>

namespace talvenet {

namespace {

// A parsed Contact can be a name-addr, a bare URI or a container of further entries. The container
// case calls this function again for each entry and takes the first that yields a URI.
std::optional<URI> uriOfEntry(const GrammarValue &parsed)
{
    if (parsed.isNameAddrHeader() && parsed.nameAddrHeader())
        return parsed.nameAddrHeader()->uri();
    if (parsed.isUri() && parsed.uri())
        return *parsed.uri();
    if (parsed.isParsedData() && parsed.parsedData()) {
        for (const HeaderEntry &entry : parsed.parsedData()->header_entries)
            if (auto uri = uriOfEntry(entry.parsed))
                return uri;
    }
    return std::nullopt;
}

// The URI of the message's first Contact.
std::optional<URI> contactUri(IncomingMessage &message)
{
    if (const auto *entries = message.headers.find("Contact"))
        for (const HeaderEntry &entry : *entries)
            if (auto uri = uriOfEntry(entry.parsed))
                return uri;
    // Reached when the header is absent from the list and also when none of its entries held a
    // URI.
    return uriOfEntry(message.parseHeader("Contact"));
}

// States in which an offer no longer waits for its final response. ACCEPTED counts because a 2xx
// already answers an INVITE, although its transaction lives on. An empty state gives false.
bool isTerminalForPending(const std::optional<TransactionState> &state)
{
    return state == TransactionState::ACCEPTED || state == TransactionState::COMPLETED ||
           state == TransactionState::TERMINATED;
}

const char *stateName(DialogState state)
{
    return state == DialogState::EARLY ? "EARLY" : "CONFIRMED";
}

} // namespace

// A missing key becomes an empty string, not an error.
DialogId DialogId::fromMap(const QVariantMap &map)
{
    return DialogId{map.value("call_id").toString().toStdString(),
                    map.value("local_tag").toString().toStdString(),
                    map.value("remote_tag").toString().toStdString()};
}

Dialog::Dialog(DialogOwner *owner_, IncomingMessage &message, DialogType type,
               std::optional<DialogState> state_)
    : owner(owner_)
    , _ua(owner_->ua())
    , state(state_.value_or(DialogState::CONFIRMED))
{
    // This must come before newDialog(): a constructor that throws gets no destructor call, so a
    // dialog already filed would leave a dangling pointer with the user agent.
    if (!message.hasHeader("contact"))
        throw TypeError("unable to create a Dialog without Contact header field");
    // A status code in the message overrides the state passed in: 180 gives EARLY, 200 gives
    // CONFIRMED. Without one, the argument or its CONFIRMED default stands.
    if (message.status_code)
        state = *message.status_code < 200 ? DialogState::EARLY : DialogState::CONFIRMED;

    const std::string callId = message.call_id.value_or(std::string());
    const std::string fromTag = message.from_tag.value_or(std::string());
    const std::string toTag = message.to_tag.value_or(std::string());
    std::vector<std::string> recordRoutes = message.getHeaders("record-route");
    // Local and remote depend on the side. As UAS our tag is the one in To and the message's CSeq
    // belongs to the peer; as UAC our tag is in From and the CSeq is ours.
    if (type == DialogType::UAS) {
        id = DialogId{callId, toTag, fromTag};
        remote_cseq = message.cseq;
        if (message.to)
            local_uri = message.to->uri();
        if (message.from)
            remote_uri = message.from->uri();
        remote_target = contactUri(message);
        route_set = std::move(recordRoutes);
        // The ACK for the request that created the dialog will carry this same number, so it is
        // remembered as the one still expected.
        ack_cseq = remote_cseq;
    } else {
        id = DialogId{callId, fromTag, toTag};
        local_cseq = message.cseq;
        if (message.from)
            local_uri = message.from->uri();
        if (message.to)
            remote_uri = message.to->uri();
        remote_target = contactUri(message);
        // The UAC walks the recorded proxies from its own end, so the list is reversed:
        // Record-Route p1, p2, p3 becomes the route p3, p2, p1. The UAS keeps the received order.
        route_set.assign(recordRoutes.rbegin(), recordRoutes.rend());
    }
    // The id has to be complete by now, since the user agent files the dialog under a key made
    // from it.
    if (_ua)
        _ua->newDialog(this);
    m_registered = true;
    logger().debug(std::string(type == DialogType::UAC ? "UAC" : "UAS") +
                   " dialog created with status " + stateName(state));
}

Dialog::~Dialog()
{
    // A sender may still be referenced elsewhere, for example while its own send is unwinding, and
    // would otherwise keep a pointer to the destroyed dialog.
    for (const auto &sender : m_senders)
        sender->detachDialog();
    // A dialog destroyed without terminate() must not stay filed with the user agent.
    if (m_registered && _ua)
        _ua->destroyDialog(this);
}

// Confirms an early dialog. For a UAC the route set is rebuilt from this message, replacing the
// one taken from the earlier response; the id, CSeq values and remote target stay as they were.
void Dialog::update(IncomingMessage &message, DialogType type)
{
    state = DialogState::CONFIRMED;
    logger().debug("dialog " + id.toString() + "  changed to CONFIRMED state");
    if (type == DialogType::UAC) {
        std::vector<std::string> recordRoutes = message.getHeaders("record-route");
        route_set.assign(recordRoutes.rbegin(), recordRoutes.rend());
    }
}

void Dialog::terminate()
{
    logger().debug("dialog " + id.toString() + " deleted");
    if (m_registered && _ua)
        _ua->destroyDialog(this);
    // Keeps the destructor or a second terminate() from removing the dialog from the user agent
    // again.
    m_registered = false;
}

std::shared_ptr<OutgoingRequest> Dialog::sendRequest(SipMethod method, DialogRequestOptions options)
{
    std::erase_if(m_senders, [](const auto &sender) {
        if (!sender->finished())
            return false;
        // A finished sender can still be unwinding from its own send, as when a transport error
        // was reported at once and its handler sent this request: once let go it must not reach
        // the dialog, which that handler may end before the sender returns.
        sender->detachDialog();
        return true;
    });
    auto request = createRequest(method, options.extraHeaders, std::move(options.body));
    auto handlers =
        options.eventHandlers ? options.eventHandlers : std::make_shared<EventManager>();
    // Stored before sending, because send() can report a failure at once and its handler may call
    // sendRequest() again. That nested call can drop this sender from the list, so the local
    // shared pointer is what keeps it alive until send() returns. Shared ownership is also needed
    // for the sender to pass a weak pointer to itself.
    auto sender = std::make_shared<DialogRequestSender>(this, request, handlers);
    m_senders.push_back(sender);
    sender->send();
    return request;
}

std::shared_ptr<OutgoingRequest> Dialog::createRequest(SipMethod method,
                                                       std::vector<std::string> extraHeaders,
                                                       std::optional<std::string> body)
{
    if (!local_cseq)
        local_cseq = std::int64_t(randomDouble() * 10000);
    // ACK and CANCEL carry the number of the request they belong to, so they do not advance the
    // counter. With local_cseq at 20, a BYE goes out as 21 and an ACK after it would still use 21.
    if (method != SipMethod::CANCEL && method != SipMethod::ACK)
        ++*local_cseq;
    OutgoingRequestParams params;
    params.cseq = *local_cseq;
    params.call_id = id.call_id;
    params.from_uri = local_uri;
    params.from_tag = id.local_tag;
    params.to_uri = remote_uri;
    params.to_tag = id.remote_tag;
    params.route_set = route_set;
    return std::make_shared<OutgoingRequest>(method, remote_target, _ua, params,
                                             std::move(extraHeaders), std::move(body));
}

void Dialog::receiveRequest(const std::shared_ptr<IncomingRequest> &request)
{
    if (!checkInDialogRequest(request))
        return;
    // The awaited ACK has arrived. Clearing the number means that a repeat of it with a CSeq below
    // remote_cseq is dropped.
    if (request->method == SipMethod::ACK && ack_cseq)
        ack_cseq.reset();
    if (owner)
        owner->receiveRequest(request);
}

// Returns true when the owner should see the request. On false it has either been answered here
// or, for a stale ACK, dropped without a reply, since an ACK is not answered.
bool Dialog::checkInDialogRequest(const std::shared_ptr<IncomingRequest> &request)
{
    const std::int64_t cseq = request->cseq.value_or(0);
    if (!remote_cseq)
        remote_cseq = cseq;
    // A lower CSeq is out of order, with one exception: the ACK of an accepted INVITE may arrive
    // after a newer request has raised remote_cseq. With remote_cseq 8 and ack_cseq 7, ACK 7
    // passes, ACK 6 is dropped and BYE 6 gets a 500. An equal number passes, which an ACK needs
    // because it repeats its INVITE's number; gaps upwards are accepted too.
    if (cseq < *remote_cseq) {
        if (request->method != SipMethod::ACK) {
            reply(*request, 500);
            return false;
        }
        if (!ack_cseq || *ack_cseq != cseq)
            return false;
    } else if (cseq > *remote_cseq) {
        remote_cseq = cseq;
    }

    auto transaction = request->server_transaction.lock();
    const bool offer = request->method == SipMethod::INVITE || request->method == SipMethod::UPDATE;
    if (offer) {
        // Our own offer is still open, so both sides have offered at once; 491 tells the peer to
        // try again later.
        if (uac_pending_reply) {
            reply(*request, 491);
            return false;
        }
        // An earlier offer from the peer is still unanswered. The wait is a random whole number of
        // seconds: a draw of 0.37 gives int(3.7) + 1 = 4.
        if (uas_pending_reply) {
            const int seconds = int(randomDouble() * 10) + 1;
            ReplyOptions options;
            options.extraHeaders.push_back("Retry-After:" + std::to_string(seconds));
            reply(*request, 500, std::move(options));
            return false;
        }
        uas_pending_reply = true;
        if (transaction) {
            auto *tx = transaction.get();
            Listener pending;
            // The flag must be cleared only once per transaction. An INVITE goes through ACCEPTED
            // or COMPLETED and later TERMINATED; without this marker the late TERMINATED could
            // clear uas_pending_reply while a newer offer is waiting.
            auto done = std::make_shared<bool>(false);
            tx->on<EventStateChanged>(pending, [this, tx, done](const EventStateChanged &) {
                if (!*done && isTerminalForPending(tx->state)) {
                    *done = true;
                    uas_pending_reply = false;
                }
            });
            m_requestListeners.push_back(pending);
            if (request->method == SipMethod::INVITE) {
                // Only an accepted INVITE is acknowledged in the dialog: one refused while the ACK
                // of an earlier 2xx is on its way must not make that ACK look stale.
                Listener acknowledged;
                tx->on<EventStateChanged>(acknowledged,
                                          [this, tx, cseq](const EventStateChanged &) {
                                              if (tx->state == TransactionState::ACCEPTED)
                                                  ack_cseq = cseq;
                                          });
                m_requestListeners.push_back(acknowledged);
            }
            if (request->hasHeader("contact")) {
                Listener target;
                // The new Contact takes effect only when the INVITE is accepted, so a refused one
                // leaves the remote target alone. The lambda holds the request because its Contact
                // is read later.
                tx->on<EventStateChanged>(target, [this, tx, request](const EventStateChanged &) {
                    if (tx->state == TransactionState::ACCEPTED)
                        if (auto uri = contactUri(*request))
                            remote_target = std::move(*uri);
                });
                m_requestListeners.push_back(target);
            }
        }
    } else if (request->method == SipMethod::NOTIFY && request->hasHeader("contact") &&
               transaction) {
        auto *tx = transaction.get();
        Listener target;
        // A NOTIFY is a non-INVITE request, whose transaction reports its final reply as
        // COMPLETED, not ACCEPTED.
        tx->on<EventStateChanged>(target, [this, tx, request](const EventStateChanged &) {
            if (tx->state == TransactionState::COMPLETED)
                if (auto uri = contactUri(*request))
                    remote_target = std::move(*uri);
        });
        m_requestListeners.push_back(target);
    }
    return true;
}

// ---- DialogRequestSender ----

DialogRequestSender::DialogRequestSender(Dialog *dialog, std::shared_ptr<OutgoingRequest> request,
                                         std::shared_ptr<EventManager> eventHandlers)
    : _dialog(dialog)
    , _ua(dialog->_ua)
    , _request(std::move(request))
    , _eventHandlers(std::move(eventHandlers))
{}

DialogRequestSender::~DialogRequestSender() = default;

// An UPDATE without a body carries no session offer, so it does not set the pending flag.
bool DialogRequestSender::offerRequest() const
{
    return _request->method() == SipMethod::INVITE ||
           (_request->method() == SipMethod::UPDATE && _request->body().has_value());
}

void DialogRequestSender::send()
{
    _request_sender = RequestSender::create(_ua, _request, weak_from_this());
    _request_sender->send();

    // The watch starts after sending because it needs the client transaction, and send() may
    // already have ended it.
    if (offerRequest())
        watchPendingReply();
}

// Runs after the first send and again after an authenticated resend, each time on the transaction
// that is current then.
void DialogRequestSender::watchPendingReply()
{
    if (!_dialog)
        return;
    const auto &transaction = _request_sender->clientTransaction();
    // Nothing is left to wait for, for example after an immediate failure, so no state change may
    // come to clear the flag later.
    if (!transaction || isTerminalForPending(transaction->state)) {
        _dialog->uac_pending_reply = false;
        return;
    }
    _dialog->uac_pending_reply = true;
    m_watchDone = false;
    // Each state change looks at the sender's current transaction, which is the resend's after
    // a challenge; the watch ends once that one has its final response.
    transaction->on<EventStateChanged>(m_onState, [this](const EventStateChanged &) {
        const auto &current = _request_sender->clientTransaction();
        // This is how the sender of an accepted INVITE finishes, since onReceiveResponse() leaves
        // it open on a 2xx.
        if (current && current->state == TransactionState::TERMINATED)
            m_finished = true;
        // Clears the flag once per watch, so the later TERMINATED cannot wipe the flag of a newer
        // offer.
        if (!m_watchDone && current && isTerminalForPending(current->state)) {
            m_watchDone = true;
            if (_dialog)
                _dialog->uac_pending_reply = false;
        }
    });
}

void DialogRequestSender::onRequestTimeout()
{
    // Set before the event goes out, so that a handler which sends a new request lets
    // sendRequest() discard this sender.
    m_finished = true;
    _eventHandlers->emit(EventOnRequestTimeout{});
}

void DialogRequestSender::onTransportError()
{
    m_finished = true;
    _eventHandlers->emit(EventOnTransportError{});
}

void DialogRequestSender::onAuthenticated(const std::shared_ptr<OutgoingRequest> &resend)
{
    _eventHandlers->emit(EventOnAuthenticated{resend});
    // Tested after the event, because its handler may have ended the dialog and detached this
    // sender.
    if (!_dialog)
        return;
    // The dialog's CSeq follows the resend's.
    if (_dialog->local_cseq)
        ++*_dialog->local_cseq;
    // Glare protection covers the authenticated resend too: the flag is armed again and watched
    // on the resend's transaction once it exists.
    if (offerRequest()) {
        _dialog->uac_pending_reply = true;
        m_rearm = setTimeout([this] { watchPendingReply(); }, std::chrono::milliseconds(0));
    }
}

void DialogRequestSender::onReceiveResponse(const std::shared_ptr<IncomingResponse> &response)
{
    const std::int64_t code = response->status_code.value_or(0);
    // An accepted INVITE stays to hear the retransmissions of its 2xx, which each need an ACK,
    // until its transaction ends.
    const bool accepted = _request->method() == SipMethod::INVITE && code >= 200 && code < 300;
    if (code >= 200 && !accepted)
        m_finished = true;
    // 408 and 481 are taken out before the general error branch because they speak about the
    // dialog itself, not just this request. So 481 raises the dialog error, 486 the error response
    // and 200 the success; a 180 raises no event.
    if (code == 408 || code == 481) {
        _eventHandlers->emit(EventOnDialogError{});
    } else if (code >= 200 && code < 300) {
        _eventHandlers->emit(EventOnSuccessResponse{response});
    } else if (code >= 300) {
        _eventHandlers->emit(EventOnErrorResponse{response});
    }
}

} // namespace talvenet
