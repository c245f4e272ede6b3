/*
 * Runs a SIP endpoint from configuration to shutdown: the constructor turns the settings into
 * addresses and a transport, start() opens the connection, and stop() winds calls down and closes
 * it. Events from the transport drive the rest. Incoming text is parsed and checked, then a
 * response goes to the client transaction of its Via branch and a request goes through
 * receiveRequest() to a transaction, a session, a dialog or the listeners. The registries of
 * sessions, dialogs and transactions are shared by these paths and may change while a callback
 * runs, so several loops work on copies. m_status decides what start() does and whether late
 * connections and requests still count.
 */
#include "talvenet/ua.h"

#include "talvenet/dialog/dialog.h"
#include "talvenet/event_manager/events.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/exceptions.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/grammar/value.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/parser.h"
#include "talvenet/registrator.h"
#include "talvenet/rtc_session/rtc_session.h"
#include "talvenet/rtc_session/session_task.h"
#include "talvenet/sanity_check.h"
#include "talvenet/socket_transport.h"
#include "talvenet/transactions/replies.h"
#include "talvenet/transactions/server_transactions.h"
#include "talvenet/transactions/transaction_base.h"
#include "talvenet/transports/socket_interface.h"
#include "talvenet/utils.h"

#include <QJsonArray>

#include <algorithm>
#include <exception>
#include <utility>

namespace talvenet {

namespace {

// How long a stopping user agent gives its transactions and sessions before it closes the
// transport.
constexpr std::chrono::milliseconds kCloseDelay{2000};

} // namespace

std::string Contact::toString() const
{
    // The GRUU for the current mode decides both the address and the "ob" parameter. With outbound
    // set and no pub_gruu, a uri of sip:ab@host gives "<sip:ab@host;ob>"; with a pub_gruu the
    // parameter is left off.
    const auto &gruu = anonymous ? temp_gruu : pub_gruu;
    std::string base;
    if (anonymous)
        base = temp_gruu ? *temp_gruu : "sip:anonymous@anonymous.invalid;transport=ws";
    else
        base = pub_gruu ? *pub_gruu : (uri ? uri->toString() : std::string());
    std::string out = "<" + base;
    // Added before the closing bracket, so that it is a parameter of the URI and not of the header
    // field.
    if (outbound && !gruu)
        out += ";ob";
    return out + ">";
}

void Applicant::close()
{
    // This takes the applicant out of the registry and frees nothing: the object belongs to
    // whoever created it, here receiveRequest(), which keeps it on its stack.
    ua->destroyMessage(this);
}

namespace {

// Answers with 200 unless a listener already did; a reply that cannot be sent is logged.
void answerOk(Applicant &applicant)
{
    if (applicant.answered || !applicant.request)
        return;
    // Marked before the reply goes out, so a second call sends nothing even if this reply fails.
    applicant.answered = true;
    replyOrLog(*applicant.request, 200);
}

} // namespace

void Message::init_incoming(const std::shared_ptr<IncomingRequest> &incoming)
{
    // The request is stored before the listeners run, because they may answer through it and
    // answerOk() needs it afterwards.
    request = incoming;
    direction = Direction::incoming;
    ua->newMessage(this, Originator::remote, incoming);
    answerOk(*this);
    close();
}

void Options::init_incoming(const std::shared_ptr<IncomingRequest> &incoming)
{
    request = incoming;
    ua->newOptions(this, incoming);
    answerOk(*this);
    close();
}

// The steps have a fixed order: the registrator is built last, when the configuration, transport
// and contact are in place.
UA::UA(Settings &settings)
{
    if (logger().isEnabled(LogLevel::debug))
        logger().debug("new() [configuration:" + settings.toString() + "]");
    try {
        loadConfig(settings);
    } catch (...) {
        m_status = UAStatus::notReady;
        throw;
    }
    m_registrator = std::make_unique<Registrator>(this);
}

UA::~UA()
{
    // Sessions may outlive their user agent in pending steps; they learn that it is gone.
    const auto sessions = m_sessions;
    // The registry is emptied before any session is told, so a session that calls back to remove
    // itself finds nothing and cannot disturb the loop, which runs on the copy.
    m_sessions.clear();
    for (const auto &[id, session] : sessions)
        session->detachFromUserAgent();
    // The list is swapped out first for the same reason: releaseEndedSession() may be called
    // during the loop and then finds an empty list.
    for (const auto &session : std::exchange(m_endedSessions, {}))
        session->detachFromUserAgent();
    // The timer's callback captures this object and uses the transport, so it is dropped while
    // both still exist.
    m_closeTimer = Timer();
    m_registrator.reset();
    // Transactions may call back into the bag while they go.
    auto transactions = m_transactions.removeAll();
    transactions.clear();
    if (m_transport)
        m_transport->setListener(nullptr);
}

void UA::loadConfig(Settings &settings)
{
    config::load(settings, m_configuration);
    Configuration &c = m_configuration;

    // A configured instance id is kept, so that the device can stay recognisable across restarts;
    // without one, each user agent gets a new UUID.
    if (!c.instance_id)
        c.instance_id = newUUID();
    c.call_id_prefix = createRandomToken(5);

    URI domain = c.uri->clone();
    domain.setUser(std::nullopt);
    std::string domainText = domain.toString();
    // The search runs on a lower-case copy and the erase on the original. Their positions agree
    // because ASCII lowering keeps the length.
    for (auto pos = asciiLower(domainText).find("sip:"); pos != std::string::npos;
         pos = asciiLower(domainText).find("sip:"))
        domainText.erase(pos, 4);
    c.default_domain = domainText;

    // The sockets are moved out of the configuration, so the error below carries an empty array in
    // place of their value. The underlying reason goes to the log.
    try {
        m_transport = std::make_unique<SocketTransport>(
            std::move(c.sockets), RecoveryOptions{c.connection_recovery_min_interval,
                                                  c.connection_recovery_max_interval});
    } catch (const std::exception &error) {
        logger().error(std::string("Failed to _loadConfig: ") + error.what());
        throw ConfigurationError("sockets", QJsonArray());
    }
    // A moved-from container has an unspecified content; clearing it makes it reliably empty.
    c.sockets.clear();
    m_transport->setListener(this);

    if (!c.authorization_user)
        c.authorization_user = c.uri->user();
    if (!c.registrar_server) {
        URI registrar = c.uri->clone();
        registrar.setUser(std::nullopt);
        registrar.clearParams();
        registrar.clearHeaders();
        c.registrar_server = registrar;
    }

    // The value ends up as the "transport" parameter of a generated contact. TCP is taken as
    // configured; otherwise the current socket decides, then the first in the list, and plain "WS"
    // remains when there is neither.
    std::string viaTransport = c.transport_type == TransportType::TCP ? "TCP" : "WS";
    if (viaTransport == "WS" && m_transport->socket())
        viaTransport = m_transport->socket()->via_transport();
    else if (viaTransport == "WS" && !m_transport->sockets().empty())
        viaTransport = m_transport->sockets().front().socket->via_transport();

    if (!c.contact_uri) {
        ParamMap params;
        params.set("transport", viaTransport);
        // The random user is more than decoration: receiveRequest() accepts requests addressed to
        // it as well as those for the configured user.
        m_contact.uri = URI("sip", createRandomToken(8), c.via_host, std::nullopt, params);
    } else {
        // With a given contact the dependency turns round: the Via host is taken from the contact,
        // so both name the same host.
        c.via_host = c.contact_uri->host();
        m_contact.uri = c.contact_uri;
    }
}

void UA::start()
{
    logger().debug("start()");
    m_transactions = TransactionBag();
    switch (m_status) {
    case UAStatus::init:
        m_transport->connect();
        break;
    case UAStatus::userClosed:
        logger().debug("restarting UA");
        // A close still pending from stop() would otherwise fire up to two seconds later and cut
        // the new connection.
        m_closeTimer = Timer();
        m_transport->disconnect();
        // The status must leave userClosed before connecting, since onTransportConnect() ignores a
        // connection in that state.
        m_status = UAStatus::init;
        m_transport->connect();
        break;
    case UAStatus::ready:
        logger().debug("UA is in READY status, not restarted");
        break;
    case UAStatus::notReady:
        logger().debug("ERROR: connection is down, Auto-Recovery system is trying to reconnect");
        break;
    }
    if (!m_dynamicSettings)
        m_dynamicSettings = DynamicSettings();
    m_dynamicSettings->register_ = m_configuration.register_;
}

// Sessions are ended first and the transport is closed last, because the requests that end a call
// still need the connection. A second call finds userClosed and returns early.
void UA::stop()
{
    logger().debug("stop()");
    // Dropping the run-time settings takes the register flag with them, so a later connection does
    // not register by itself.
    m_dynamicSettings.reset();
    if (m_status == UAStatus::userClosed) {
        logger().debug("UA already closed");
        return;
    }
    m_registrator->close();

    // Counted before the loop, as terminating a session may remove it from the registry. A stop
    // with calls thus waits for the delay even if none is left afterwards.
    const std::size_t sessionCount = m_sessions.size();
    std::vector<std::string> ids;
    for (const auto &[id, session] : m_sessions)
        ids.push_back(id);
    for (const std::string &id : ids) {
        // The ids are a snapshot, and ending one session may remove others, so each is looked up
        // again.
        const std::shared_ptr<RTCSession> *session = m_sessions.find(id);
        if (!session)
            continue;
        logger().debug("closing session " + id);
        // This copy keeps the session alive through terminate(), which may drop the registry's own
        // reference.
        const std::shared_ptr<RTCSession> live = *session;
        if (live->isEnded())
            continue;
        try {
            live->terminate();
        } catch (const std::exception &error) {
            logger().error(std::string("closing session failed: ") + error.what());
        }
    }

    m_closing = true;
    const std::set<Applicant *> applicants = m_applicants;
    for (Applicant *applicant : applicants) {
        try {
            applicant->close();
        } catch (...) {
        }
    }
    // Set before any disconnect, so that onTransportDisconnect() does not turn a wanted close into
    // notReady.
    m_status = UAStatus::userClosed;

    // The delay lets final requests and their answers pass. With no transaction and no session
    // there is nothing to wait for, and the transport closes at once.
    if (m_transactions.countTransactions() > 0 || sessionCount > 0) {
        m_closeTimer = setTimeout(
            [this] {
                logger().info("Closing connection");
                m_closeTimer = Timer();
                m_transport->disconnect();
            },
            kCloseDelay);
    } else {
        m_transport->disconnect();
    }
}

std::shared_ptr<RTCSession> UA::call(const std::string &target, const RTCSessionOptions &options)
{
    logger().debug("call()");
    // Checked before a session is made, so a bad target throws to the caller with nothing to undo.
    if (!normalizeTarget(target))
        throw TypeError("Invalid target: " + target);
    auto session = std::make_shared<RTCSession>(this);
    startSessionTask(session->connect(target, options));
    return session;
}

void UA::setMediaSessionFactory(std::shared_ptr<MediaSessionFactory> factory)
{
    m_mediaSessionFactory = std::move(factory);
}

void UA::newRTCSession(const std::shared_ptr<RTCSession> &session)
{
    // Filed before the event, so that listeners can already find the session. One without an id
    // goes under the empty string.
    m_sessions.set(session->id().value_or(std::string()), session);
    EventNewRTCSession event;
    event.session = session;
    emit(event);
}

void UA::destroyRTCSession(RTCSession *session)
{
    const std::string id = session->id().value_or(std::string());
    // The pointer is compared as well as the key: a session may remove its own entry but not that
    // of another session filed under the same id.
    if (const std::shared_ptr<RTCSession> *filed = m_sessions.find(id);
        filed && filed->get() == session)
        m_sessions.remove(id);
}

void UA::keepEndedSession(const std::shared_ptr<RTCSession> &session)
{
    // A session is listed once however often it is kept, so a single release is enough.
    if (std::find(m_endedSessions.begin(), m_endedSessions.end(), session) == m_endedSessions.end())
        m_endedSessions.push_back(session);
}

// This may destroy the session, so a caller that passes itself must hold another reference or
// touch none of its members afterwards. An unlisted session is ignored.
void UA::releaseEndedSession(const RTCSession *session)
{
    const auto kept = std::find_if(
        m_endedSessions.begin(), m_endedSessions.end(),
        [session](const std::shared_ptr<RTCSession> &s) { return s.get() == session; });
    if (kept == m_endedSessions.end())
        return;
    // The session may go with this last reference: it leaves the list before it is destroyed.
    const std::shared_ptr<RTCSession> released = std::move(*kept);
    m_endedSessions.erase(kept);
}

std::shared_ptr<RTCSession> UA::findSession(const std::string &callId, const std::string &fromTag,
                                            const std::string &toTag) const
{
    // Session ids are a Call-ID with one tag appended. For "c1", "a" and "b" the keys tried are
    // "c1a" and then "c1b", which covers calls started from either side.
    if (const auto *session = m_sessions.find(callId + fromTag))
        return *session;
    if (const auto *session = m_sessions.find(callId + toTag))
        return *session;
    return nullptr;
}

void UA::register_()
{
    logger().debug("register()");
    if (!m_dynamicSettings)
        m_dynamicSettings = DynamicSettings();
    // The flag outlives this call: onTransportConnect() reads it and registers again after each
    // reconnection until stop() clears it.
    m_dynamicSettings->register_ = true;
    m_registrator->register_();
}

bool UA::isRegistered() const
{
    return m_registrator->registered();
}

bool UA::isConnected() const
{
    return m_transport->status() == TransportStatus::connected;
}

void UA::newTransaction(const std::shared_ptr<TransactionBase> &transaction)
{
    m_transactions.addTransaction(transaction);
    emit(EventNewTransaction());
}

void UA::destroyTransaction(TransactionBase *transaction)
{
    // Keep it alive while the listeners run.
    auto kept = transaction->shared_from_this();
    // Removed before the event, so that listeners see the bag without it.
    m_transactions.removeTransaction(transaction);
    emit(EventTransactionDestroyed());
}

void UA::newDialog(Dialog *dialog)
{
    // The registry holds a plain pointer and owns nothing. A dialog must call destroyDialog()
    // before it goes, and while its id still gives the text it was filed under.
    m_dialogs.set(dialog->id.toString(), dialog);
}

void UA::destroyDialog(Dialog *dialog)
{
    const std::string key = dialog->id.toString();
    // A dialog filed later under the same id has replaced this one and must stay.
    if (auto *found = m_dialogs.find(key); found && *found == dialog)
        m_dialogs.remove(key);
}

Dialog *UA::findDialog(const std::string &callId, const std::string &fromTag,
                       const std::string &toTag) const
{
    // The tags swap places with the direction of a request, so both orders are tried: for "c", "a"
    // and "b" the keys are "cab" and then "cba".
    if (auto *found = m_dialogs.find(callId + fromTag + toTag))
        return *found;
    if (auto *found = m_dialogs.find(callId + toTag + fromTag))
        return *found;
    return nullptr;
}

bool UA::set(std::string_view parameter, const std::string &value)
{
    if (parameter == "authorization_user") {
        // Renewed credentials may bring a new digest user name with the new password.
        if (value.empty()) {
            logger().error("set() | invalid \"authorization_user\" value");
            return false;
        }
        m_configuration.authorization_user = value;
    } else if (parameter == "password") {
        m_configuration.password = value;
    } else if (parameter == "realm") {
        m_configuration.realm = value;
    } else if (parameter == "ha1") {
        m_configuration.ha1 = value;
        // The hash stands in for the password, so the old one is dropped rather than left beside
        // it.
        m_configuration.password.reset();
    } else if (parameter == "display_name") {
        m_configuration.display_name = value;
    } else if (parameter == "uri") {
        // Text that does not parse leaves the old URI in force. A new one counts at once for the
        // Request-URI check in receiveRequest(), while the default domain and registrar worked out
        // at load time stay as they are.
        auto uri = URI::parse(value);
        if (!uri) {
            logger().error("set() | invalid \"uri\" value: " + value);
            return false;
        }
        m_configuration.uri = std::move(uri);
    } else {
        logger().error("set() | cannot set \"" + std::string(parameter) +
                       "\" parameter in runtime");
        return false;
    }
    return true;
}

std::optional<URI> UA::normalizeTarget(const std::string &target) const
{
    // The qualifier is needed: a plain call would find this member instead of the free function
    // that takes the domain.
    return talvenet::normalizeTarget(target, m_configuration.default_domain);
}

void UA::newMessage(Message *message, Originator originator,
                    const std::shared_ptr<IncomingRequest> &request)
{
    if (m_closing)
        return;
    m_applicants.insert(message);
    EventNewMessage event;
    event.request = request;
    event.originator = originator;
    event.message = message;
    emit(event);
}

void UA::newOptions(Options *options, const std::shared_ptr<IncomingRequest> &request)
{
    if (m_closing)
        return;
    m_applicants.insert(options);
    EventNewOptions event;
    event.request = request;
    event.options = options;
    emit(event);
}

void UA::destroyMessage(Applicant *applicant)
{
    if (m_closing)
        return;
    m_applicants.erase(applicant);
}

void UA::registered(const std::optional<int> &statusCode, const std::string &reasonPhrase)
{
    EventRegistered event;
    event.cause = ErrorCause{statusCode, "registered", reasonPhrase};
    emit(event);
}

void UA::unregistered(const std::optional<std::string> &cause, const std::optional<int> &statusCode,
                      const std::string &reasonPhrase)
{
    EventUnregister event;
    // Missing values get defaults here: with neither cause nor status code the event reports 0 and
    // "unregistered".
    event.cause = ErrorCause{statusCode.value_or(0), cause.value_or("unregistered"), reasonPhrase};
    emit(event);
}

void UA::registrationFailed(const std::optional<int> &statusCode, const std::string &reasonPhrase)
{
    EventRegistrationFailed event;
    // The cause is derived from the status code, with 0 standing for no answer code; the event
    // itself keeps the code empty in that case.
    event.cause = ErrorCause{statusCode, sipErrorCause(statusCode.value_or(0)), reasonPhrase};
    emit(event);
}

void UA::onTransportConnecting(TalvenetSocketInterface *, int)
{
    logger().debug("Transport connecting");
    emit(EventSocketConnecting());
}

void UA::onTransportConnect(SocketTransport *)
{
    logger().debug("Transport connected");
    // A connection that comes up after stop() is ignored: it neither makes the user agent ready
    // nor registers it.
    if (m_status == UAStatus::userClosed)
        return;
    m_status = UAStatus::ready;
    emit(EventSocketConnected());
    if (m_dynamicSettings && m_dynamicSettings->register_)
        m_registrator->register_();
}

void UA::onTransportDisconnect(TalvenetSocketInterface *, const ErrorCause &cause)
{
    // The bag is emptied before the transactions hear of the error, since they may call back to
    // remove themselves.
    for (const auto &transaction : m_transactions.removeAll())
        transaction->onTransportError();
    EventSocketDisconnected event;
    event.cause = cause;
    emit(event);
    m_registrator->onTransportClosed();
    // userClosed is kept, because start() tells a wanted close from a lost connection by it and
    // restarts only after the former.
    if (m_status != UAStatus::userClosed)
        m_status = UAStatus::notReady;
}

void UA::onTransportData(SocketTransport *transport, const std::string &text)
{
    auto message = parseMessage(text, this);
    if (!message)
        return;
    const bool isRequest = std::dynamic_pointer_cast<IncomingRequest>(message) != nullptr;
    // Once stopped, new requests are dropped, but responses still pass, so that the transactions
    // ending the calls can finish during the close delay.
    if (isRequest && m_status == UAStatus::userClosed)
        return;
    if (!sanityCheck(*message, *this, m_transactions, transport)) {
        if (logger().isEnabled(LogLevel::warning))
            logger().warning("Incoming message did not pass sanity test, dumping it: \n\n " + text);
        return;
    }
    if (auto request = std::dynamic_pointer_cast<IncomingRequest>(message)) {
        // Set before dispatch, since the server transactions made in receiveRequest() take their
        // transport from the request.
        request->transport = transport;
        receiveRequest(request);
        return;
    }
    auto response = std::static_pointer_cast<IncomingResponse>(message);
    // All three values are dereferenced below, so a response lacking one is dropped here.
    if (!response->via_branch || !response->status_code || !response->method)
        return;
    std::shared_ptr<TransactionBase> transaction;
    // INVITE transactions are kept under a kind of their own, so the method picks where to look.
    // SIP has no response to an ACK, so one is not looked up, and a response without a match is
    // dropped.
    if (*response->method == SipMethod::INVITE)
        transaction =
            m_transactions.getTransaction(TransactionKind::InviteClient, *response->via_branch);
    else if (*response->method != SipMethod::ACK)
        transaction =
            m_transactions.getTransaction(TransactionKind::NonInviteClient, *response->via_branch);
    if (transaction)
        transaction->receiveResponse(int(*response->status_code), response);
}

void UA::receiveRequest(const std::shared_ptr<IncomingRequest> &request)
{
    // A request without a method counts as ACK, the one method that SIP never answers.
    const SipMethod method = request->method.value_or(SipMethod::ACK);
    const std::optional<std::string> ruriUser =
        request->ruri ? request->ruri->user() : std::nullopt;
    // Two users are accepted, the configured one and that of the contact. With alice and x7 a
    // request for bob gets 404. The check comes before any server transaction is made.
    if (ruriUser != m_configuration.uri->user() && ruriUser != m_contact.uri->user()) {
        logger().debug("Request-URI does not point to us");
        if (method != SipMethod::ACK)
            replySl(*request, 404);
        return;
    }
    if (request->ruri && request->ruri->scheme() == "sips") {
        replySl(*request, 416);
        return;
    }
    // A request that belongs to a known transaction, such as a retransmission, ends here. If this
    // ran after the creation below, a repeated request would be handled twice.
    if (checkTransaction(m_transactions, *request))
        return;

    // ACK and CANCEL start no transaction: the first is not answered in SIP, and the second refers
    // to an INVITE received earlier.
    if (method == SipMethod::INVITE)
        InviteServerTransaction::create(this, request->transport, request);
    else if (method != SipMethod::ACK && method != SipMethod::CANCEL)
        NonInviteServerTransaction::create(this, request->transport, request);

    if (method == SipMethod::OPTIONS) {
        // Without listeners OPTIONS still gets a 200, so a peer that probes this way sees the
        // endpoint alive. MESSAGE gets 405 in the same case, as nobody would read it.
        if (hasListeners<EventNewOptions>()) {
            // The object lives until the end of this block, so listeners must not keep its
            // address.
            Options options(this);
            options.init_incoming(request);
        } else {
            replyOrLog(*request, 200);
        }
        return;
    }
    if (method == SipMethod::MESSAGE) {
        if (hasListeners<EventNewMessage>()) {
            Message message(this);
            message.init_incoming(request);
        } else {
            replyOrLog(*request, 405);
        }
        return;
    }
    const bool hasToTag = request->to_tag.has_value();
    // This refuses new calls that nobody would take. An INVITE with a To tag belongs to an
    // existing dialog and goes on.
    if (method == SipMethod::INVITE && !hasToTag && !hasListeners<EventNewRTCSession>()) {
        replyOrLog(*request, 405);
        return;
    }
    if (method == SipMethod::SUBSCRIBE) {
        replyOrLog(*request, 405);
        return;
    }

    // A To tag is set once a dialog exists, so requests without one either open something new or
    // refer to an INVITE not yet answered for good.
    if (!hasToTag) {
        switch (method) {
        case SipMethod::INVITE:
            // An INVITE with a readable Replaces header asks to take over an existing dialog; any
            // other starts a new session.
            if (request->replaces && request->replaces->isParsedData()) {
                const auto &replaces = *request->replaces->parsedData();
                Dialog *dialog =
                    findDialog(replaces.call_id.value_or(""), replaces.from_tag.value_or(""),
                               replaces.to_tag.value_or(""));
                // Three outcomes: 481 when the dialog is unknown, 603 when its session has ended,
                // and otherwise the owner decides. An owner that is no RTCSession makes the cast
                // null and also receives the request.
                if (!dialog) {
                    replyOrLog(*request, 481);
                } else if (auto *session = dynamic_cast<RTCSession *>(dialog->owner);
                           session && session->isEnded()) {
                    replyOrLog(*request, 603);
                } else {
                    dialog->owner->receiveRequest(request);
                }
            } else {
                // This reference ends with the statement. The session lives on if something else
                // holds it by then, such as the registry after newRTCSession().
                std::make_shared<RTCSession>(this)->init_incoming(request);
            }
            break;
        case SipMethod::BYE:
            replyOrLog(*request, 481);
            break;
        case SipMethod::CANCEL:
            // A CANCEL arrives before the caller knows a To tag, so the session is found by
            // Call-ID and From tag: "c1" and "a" give "c1a".
            if (auto session =
                    findSession(request->call_id.value_or(""), request->from_tag.value_or(""), ""))
                session->receiveRequest(request);
            else
                logger().debug("received CANCEL request for a non existent session");
            break;
        case SipMethod::ACK:
            break;
        case SipMethod::NOTIFY:
            // The sender gets its 200 whether or not anyone listens to the event.
            emit(EventSipEvent(request));
            replyOrLog(*request, 200);
            break;
        default:
            replyOrLog(*request, 405);
            break;
        }
        return;
    }

    // The remote party sends the request, so its own tag is in From; findDialog() tries both
    // orders and needs no hint about who placed the call.
    if (Dialog *dialog = findDialog(request->call_id.value_or(""), request->from_tag.value_or(""),
                                    request->to_tag.value_or(""))) {
        dialog->receiveRequest(request);
    } else if (method == SipMethod::NOTIFY) {
        logger().debug("received NOTIFY request for a non existent subscription");
        // An unknown dialog gives 481 here too, with a reason phrase of its own, since a NOTIFY
        // belongs to a subscription. An ACK without a dialog is dropped silently.
        replyOrLog(*request, 481, std::string("Subscription does not exist"));
    } else if (method != SipMethod::ACK) {
        replyOrLog(*request, 481);
    }
}

} // namespace talvenet
