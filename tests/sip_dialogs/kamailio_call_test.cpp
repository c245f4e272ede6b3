/*
 * Runs real calls through a Kamailio proxy between a user agent put together from the stack's own
 * layers, connected over WSS, and sipp on UDP. CallFixture starts the proxy, connects the socket
 * and registers alice, which has to be done before a test places a call. Text from the socket goes
 * to CallUserAgent::onData, which parses and checks it, then hands it to a client transaction, to
 * the current dialog or to a new server transaction. Dialogs report their start and end to the
 * user agent, and the tests compare those counters with what sipp's exit code says about the same
 * call.
 */
#include "talvenet/dialog/dialog.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/incoming_message.h"
#include "talvenet/outgoing_request.h"
#include "talvenet/parser.h"
#include "talvenet/request_sender.h"
#include "talvenet/sanity_check.h"
#include "talvenet/socket_transport.h"
#include "talvenet/transactions/replies.h"
#include "talvenet/transactions/server_transactions.h"
#include "talvenet/transactions/transaction_bag.h"
#include "talvenet/transports/websocket.h"
#include "talvenet/user_agent_interface.h"
#include "talvenet/utils.h"

#include "support/kamailio/kamailio_fixture.h"
#include "support/kamailio/sipp_runner.h"
#include "support/talvenet/request_callbacks.h"
#include "support/talvenet/transport_callbacks.h"
#include "support/wait_until.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

#include <map>

using namespace talvenet;
using talvenet::testing::freeUdpPort;
using talvenet::testing::KamailioFixture;
using talvenet::testing::RequestCallbacks;
using talvenet::testing::runSipp;
using talvenet::testing::SippProcess;
using talvenet::testing::sippScenario;
using talvenet::testing::TransportCallbacks;

namespace {

// A small user agent over the real stack layers: registers, answers calls with 180 and 200,
// keeps the dialog and answers BYE. It stands in for the stack's own user agent in this test.
class CallUserAgent final : public UserAgentInterface, public DialogOwner
{
public:
    CallUserAgent()
    {
        settings.uri = URI("sip", "alice", "127.0.0.1");
        settings.call_id_prefix = "hv7q2";
        // This name also goes into contactLine(). The .invalid domain never resolves, so a peer
        // can't reach alice by looking the host up; her requests have to come back over the open
        // socket.
        settings.via_host = "k3j4h5g6f7d8.invalid";
        settings.user_agent = "Halvestra test";
        settings.authorization_user = "alice";
        settings.password = "alice-secret";
    }

    Configuration settings;
    Contact ownContact;
    std::unique_ptr<SocketTransport> socketTransport;
    TransactionBag bag;
    // Not owned. The object belongs to `call` for an incoming call and to the test body for an
    // outgoing one.
    std::vector<Dialog *> dialogs;
    // Set for incoming calls by onData(). It stays non-null after a BYE, and the next INVITE
    // without a To tag replaces it.
    std::unique_ptr<Dialog> call;
    std::vector<std::string> seen; // methods of the requests that reached the session
    int dialogsCreated = 0;
    int dialogsEnded = 0;
    std::vector<std::string> warnings;

    const Configuration &configuration() const override { return settings; }
    const Contact &contact() const override { return ownContact; }
    UAStatus status() const override { return UAStatus::ready; }
    SocketTransport *transport() const override { return socketTransport.get(); }
    void newTransaction(const std::shared_ptr<TransactionBase> &t) override
    {
        bag.addTransaction(t);
    }
    void destroyTransaction(TransactionBase *t) override { bag.removeTransaction(t); }
    void newDialog(Dialog *dialog) override
    {
        dialogs.push_back(dialog);
        ++dialogsCreated;
    }
    void destroyDialog(Dialog *dialog) override
    {
        // std::erase returns how many entries it removed, so a second report for the same dialog,
        // or one for a dialog that was never announced, leaves the counter alone.
        if (std::erase(dialogs, dialog))
            ++dialogsEnded;
    }
    // Keeps realm and ha1; other names are ignored, yet the result is still true.
    bool set(std::string_view parameter, const std::string &value) override
    {
        if (parameter == "realm")
            settings.realm = value;
        else if (parameter == "ha1")
            settings.ha1 = value;
        return true;
    }

    // The interface wants a non-const pointer from a const method. The cast is legal because
    // CallFixture holds the user agent as a non-const member.
    UserAgentInterface *ua() const override { return const_cast<CallUserAgent *>(this); }

    void receiveRequest(const std::shared_ptr<IncomingRequest> &request) override
    {
        seen.push_back(std::string(SipMethodHelper::getName(*request->method)));
        if (request->method == SipMethod::BYE) {
            // Answer first, then end the dialog. `call` must not be reset here: this method is
            // reached from call->receiveRequest(), so the dialog's own code is still on the stack.
            reply(*request, 200);
            call->terminate();
        }
    }

    std::string contactLine() const
    {
        return "Contact: <sip:alice@" + settings.via_host + ";transport=ws>";
    }

    // Entry point for everything the socket delivers. The order of the steps matters: responses
    // leave first, then requests that an existing transaction takes, then those with a To tag, and
    // what remains can open a new call. Text that doesn't parse is dropped without a trace in
    // `warnings`.
    void onData(const std::string &text)
    {
        auto message = parseMessage(text, this);
        if (!message)
            return;
        // Rejected messages are kept whole, so that a test can demand that there are none or print
        // them when it fails.
        if (!sanityCheck(*message, *this, bag, socketTransport.get())) {
            warnings.push_back(text);
            return;
        }
        // If the CANCEL check were missing, the 200 to a CANCEL would find the INVITE's client
        // transaction by the shared branch and look like an accepted call.
        if (auto response = std::dynamic_pointer_cast<IncomingResponse>(message)) {
            // A CANCEL shares its INVITE's branch; its own response is of no further use.
            if (response->method == SipMethod::CANCEL)
                return;
            // Both kinds are asked for the branch instead of choosing one from the method. A
            // response that matches neither is dropped.
            for (TransactionKind cls :
                 {TransactionKind::InviteClient, TransactionKind::NonInviteClient})
                if (auto t = bag.getTransaction(cls, response->via_branch.value_or("")))
                    t->receiveResponse(int(*response->status_code), response);
            return;
        }
        auto request = std::static_pointer_cast<IncomingRequest>(message);
        // The parser is given just the text and the user agent, so the socket is attached here,
        // before anything below can answer the request.
        request->transport = socketTransport.get();
        // A true result ends the handling, so a request that an existing transaction has dealt
        // with doesn't get a second one or reach the dialog again.
        if (checkTransaction(bag, *request))
            return;
        // A To tag means the sender believes a dialog exists. The server transaction has to be
        // created before the request is passed on, because reply() throws without one. ACK gets
        // neither a transaction nor a 481, since SIP never answers an ACK.
        if (request->to_tag) {
            if (request->method == SipMethod::INVITE)
                InviteServerTransaction::create(this, socketTransport.get(), request);
            else if (request->method != SipMethod::ACK)
                NonInviteServerTransaction::create(this, socketTransport.get(), request);
            if (call && call->id.call_id == request->call_id &&
                call->id.local_tag == request->to_tag)
                call->receiveRequest(request);
            else if (request->method != SipMethod::ACK)
                reply(*request, 481);
            return;
        }
        if (request->method == SipMethod::INVITE) {
            InviteServerTransaction::create(this, socketTransport.get(), request);
            // Set before the first reply: without a tag on the request, each response would be
            // built with a fresh one. This way the 180, the dialog's local tag and the 200 agree,
            // and the To tag of a later ACK or BYE matches `call`.
            request->to_tag = newTag();
            reply(*request, 180);
            // The dialog is in place before the 200 goes out, so the ACK that follows finds it.
            call = std::make_unique<Dialog>(this, *request, DialogType::UAS);
            ReplyOptions ok;
            // The Contact tells the caller where to send its requests within the dialog.
            ok.extraHeaders.push_back(contactLine());
            reply(*request, 200, std::move(ok));
        } else if (request->method != SipMethod::ACK && request->method != SipMethod::CANCEL) {
            // Any other method outside a dialog is refused with 405. An ACK or CANCEL that gets
            // this far is dropped in silence.
            NonInviteServerTransaction::create(this, socketTransport.get(), request);
            reply(*request, 405);
        }
    }
};

} // namespace

// Starts the proxy, connects the user agent over pinned WSS and registers alice.
struct CallFixture
{
    // Members are destroyed in reverse order, so the proxy object outlives the user agent and its
    // socket.
    KamailioFixture kamailio;
    CallUserAgent ua;
    TransportCallbacks callbacks;

    // Called by hand, as this isn't a gtest fixture class. A failed ASSERT leaves just this
    // function, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void SetUp()
    {
        ASSERT_TRUE(KamailioFixture::available());
        ASSERT_TRUE(kamailio.start()) << kamailio.log().toStdString();
        WebSocketSettings wsSettings;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Replaces the default CA list, so the proxy's certificate must chain to the fixture's own
        // CA.
        tls.setCaCertificates(QSslCertificate::fromData(kamailio.caPem()));
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // Captured by value because the factory may be called after SetUp() has returned.
        wsSettings.httpClientFactory = [tls] { return std::optional<QSslConfiguration>(tls); };
        std::vector<std::unique_ptr<TalvenetSocketInterface>> sockets;
        sockets.push_back(std::make_unique<TalvenetWebSocket>(kamailio.wssUrl(), wsSettings));
        ua.socketTransport = std::make_unique<SocketTransport>(std::move(sockets));
        // Listener and data callback are installed before connect(), so no early message is lost.
        // The callback holds `this`, so the fixture must not be moved.
        ua.socketTransport->setListener(&callbacks);
        callbacks.ondata = [this](SocketTransport *, const std::string &text) { ua.onData(text); };
        ua.socketTransport->connect();
        ASSERT_TRUE(
            waitUntil([&] { return ua.socketTransport->status() == TransportStatus::connected; },
                      std::chrono::seconds(10)))
            << kamailio.log().toStdString();

        // The registrar challenges once.
        auto handlers = std::make_shared<RequestCallbacks>();
        std::optional<std::int64_t> registerCode;
        // The wait below ends once a code has arrived, and that code has to be 200: the challenge
        // is expected to be handled by the sender and not shown to this handler.
        handlers->onResponse = [&](const auto &response) { registerCode = response->status_code; };
        OutgoingRequestParams params;
        params.to_uri = URI("sip", "alice", "127.0.0.1");
        auto registration = std::make_shared<OutgoingRequest>(
            SipMethod::REGISTER, URI("sip", std::nullopt, "127.0.0.1"), &ua, params,
            std::vector<std::string>{ua.contactLine() + ";expires=600", "Expires: 600"});
        auto sender = RequestSender::create(&ua, registration, handlers);
        sender->send();
        ASSERT_TRUE(waitUntil([&] { return registerCode.has_value(); }, std::chrono::seconds(10)));
        ASSERT_EQ(*registerCode, 200);
    }
};

// Alice is the called side here. onData() rings and answers by itself, so the test body just plays
// the scenario and then reads what was recorded.
TEST(KamailioCall, SippCallCreatesAndEndsADialog)
{
    CallFixture f;
    ASSERT_NO_FATAL_FAILURE(f.SetUp());
    CallUserAgent &ua = f.ua;
    KamailioFixture &kamailio = f.kamailio;

    // carol (sipp over UDP) calls alice through the proxy and hangs up.
    const auto result = runSipp(sippScenario("uac_call.xml"), kamailio.sipPort());
    EXPECT_TRUE(result.finished);
    // sipp exits with 0 when its calls all succeeded, so this covers the caller's view of the
    // exchange.
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString() << kamailio.log().toStdString();
    EXPECT_EQ(ua.dialogsCreated, 1);
    EXPECT_EQ(ua.dialogsEnded, 1);
    EXPECT_TRUE(ua.dialogs.empty());
    // The repeated ACK carries the INVITE's CSeq, which is not below the dialog's: passed on too.
    EXPECT_EQ(ua.seen, (std::vector<std::string>{"ACK", "ACK", "BYE"}))
        << kamailio.log().toStdString();
    EXPECT_TRUE(ua.warnings.empty());
    ua.socketTransport->disconnect();
}

// alice calls bob (sipp over UDP, registered through the proxy); the proxy challenges the
// INVITE once.
TEST(KamailioCall, CallsToSippAnsweredBusyAndCancelled)
{
    // One row per way a call can go. `cancel` makes alice cancel on the 180, and `dialog` says
    // whether a 200, and so a dialog, is expected. A cancelled INVITE ends with 487, hence {180,
    // 487}.
    struct Case
    {
        const char *scenario;
        std::vector<std::int64_t> codes; // final and provisional codes alice's handlers see
        bool cancel;
        bool dialog;
    };
    for (const Case &c : {Case{"uas_answer.xml", {180, 200}, false, true},
                          Case{"uas_busy.xml", {486}, false, false},
                          Case{"uas_cancelled.xml", {180, 487}, true, false}}) {
        SCOPED_TRACE(c.scenario);
        // A new proxy and user agent for each row, so the counters start from zero.
        CallFixture f;
        ASSERT_NO_FATAL_FAILURE(f.SetUp());
        // Both sipp runs use this port: the first registers bob from it, the second takes the call
        // there, so the proxy's stored address leads to the right process.
        const QString bobPort = QString::number(freeUdpPort());
        const auto registered =
            runSipp(sippScenario("reg.xml"), f.kamailio.sipPort(), {"-p", bobPort});
        ASSERT_EQ(registered.exitCode, 0) << registered.output.toStdString();

        SippProcess bob(sippScenario(c.scenario), f.kamailio.sipPort(), {"-p", bobPort});

        auto handlers = std::make_shared<RequestCallbacks>();
        std::vector<std::int64_t> codes;
        bool byeAnswered = false;
        std::unique_ptr<Dialog> dialog;
        auto byeHandlers = std::make_shared<EventManager>();
        Listener onBye = byeHandlers->on<EventOnSuccessResponse>([&](const auto &) {
            byeAnswered = true;
            dialog->terminate();
        });
        // Declared ahead of the handlers because they capture it by reference, and onResend later
        // points it at another request.
        std::shared_ptr<InitialOutgoingInviteRequest> invite;
        handlers->onResponse = [&](const std::shared_ptr<IncomingResponse> &response) {
            const std::int64_t code = *response->status_code;
            // `dialog` doubles as the mark that a 200 was handled. Without it, a repeated 200
            // would give {180, 200, 200} and build a second dialog.
            if (code == 100 || (code == 200 && dialog))
                return; // the proxy's 100, a retransmitted 2xx
            codes.push_back(code);
            // SIP allows a CANCEL once a provisional response has come, so the 180 is the trigger.
            if (code == 180 && c.cancel)
                invite->cancel();
            if (code == 200) {
                dialog = std::make_unique<Dialog>(&f.ua, *response, DialogType::UAC);
                // The ACK completes the INVITE and has to go out before the BYE that ends the call
                // at once.
                dialog->sendRequest(SipMethod::ACK);
                dialog->sendRequest(SipMethod::BYE, DialogRequestOptions{{}, byeHandlers, {}});
            }
        };
        // After the proxy's challenge the copy with credentials is the INVITE to cancel.
        handlers->onResend = [&](const std::shared_ptr<OutgoingRequest> &resend) {
            invite = std::dynamic_pointer_cast<InitialOutgoingInviteRequest>(resend);
        };
        invite = std::make_shared<InitialOutgoingInviteRequest>(
            URI("sip", "bob", "127.0.0.1"), &f.ua, OutgoingRequestParams{},
            std::vector<std::string>{f.ua.contactLine()});
        auto sender = RequestSender::create(&f.ua, invite, handlers);
        sender->send();

        const auto played = bob.finish();
        EXPECT_TRUE(played.finished);
        EXPECT_EQ(played.exitCode, 0)
            << played.output.toStdString() << f.kamailio.log().toStdString();
        std::string dropped;
        for (const std::string &w : f.ua.warnings)
            dropped += w;
        // sipp may end before the proxy's copy of its last response has reached the stack.
        waitUntil([&] { return codes.size() >= c.codes.size(); });
        EXPECT_EQ(codes, c.codes) << dropped;
        if (c.dialog) {
            // The BYE handler sets the flag and ends the dialog in one go, so once this wait
            // succeeds the end counter can be read.
            EXPECT_TRUE(waitUntil([&] { return byeAnswered; }));
            EXPECT_EQ(f.ua.dialogsCreated, 1);
            EXPECT_EQ(f.ua.dialogsEnded, 1);
        } else {
            EXPECT_EQ(f.ua.dialogsCreated, 0);
        }
        f.ua.socketTransport->disconnect();
    }
}
