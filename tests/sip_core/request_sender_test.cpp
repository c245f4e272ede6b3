/*
 * Runs RequestSender against a scripted socket, a manual clock and a test user agent. A typical
 * test creates a sender, calls send and feeds responses into its current client transaction; the
 * sender then either writes a new request with digest credentials or passes the outcome to its
 * listener. What was written is read from the socket, and what was reported is read from the event
 * list. A resend gets a new transaction and the next CSeq, so the tests always answer the latest
 * one.
 */
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/incoming_message.h"
#include "talvenet/outgoing_request.h"
#include "talvenet/request_sender.h"
#include "talvenet/socket_transport.h"
#include "talvenet/transactions/transaction_base.h"
#include "talvenet/utils.h"

#include "support/talvenet/log_capture.h"
#include "support/talvenet/manual_timer_service.h"
#include "support/talvenet/scripted_socket.h"
#include "support/talvenet/test_user_agent.h"
#include "support/talvenet/transaction_outcomes.h"

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Holds what a sender needs for one test. Member order matters: events must exist before handlers
// is built from it, and the transport is destroyed before the user agent and the clock declared
// above it.
struct Fixture
{
    ManualTimerService clock;
    TestUserAgent ua;
    ScriptedSocket *socket = nullptr;
    std::unique_ptr<SocketTransport> transport;
    std::vector<std::string> events;
    std::shared_ptr<TransactionOutcomes> handlers = std::make_shared<TransactionOutcomes>(events);
    // Refers to a member inside the handlers object, so it must not be used once a test has reset
    // handlers and the object is gone; events belongs to the fixture and stays readable.
    std::vector<std::shared_ptr<OutgoingRequest>> &authenticated = handlers->authenticated;

    Fixture()
    {
        transport = openScriptedTransport(socket);
        ua.currentTransport = transport.get();
        ua.settings.authorization_user = "alice";
        ua.settings.password = "secret";
    }

    std::shared_ptr<OutgoingRequest> request(SipMethod method = SipMethod::REGISTER)
    {
        OutgoingRequestParams params;
        // A fixed start of 10 lets the tests expect 11 and 12 on the resends.
        params.cseq = 10;
        return std::make_shared<OutgoingRequest>(method, URI("sip", std::nullopt, "pbx.example"),
                                                 &ua, params);
    }

    // Builds a 401 or 407 whose challenge is already parsed, so the test needs no grammar. Note
    // that stale has three states: the tests below show that absent and false lead to different
    // behaviour.
    static std::shared_ptr<IncomingResponse> challenge(int code,
                                                       std::optional<bool> stale = std::nullopt,
                                                       std::vector<std::string> qop = {"auth"},
                                                       std::string algorithm = "MD5",
                                                       std::string nonce = "n1")
    {
        auto response = std::make_shared<IncomingResponse>();
        response->status_code = code;
        auto parsed = std::make_shared<ParsedData>();
        parsed->realm = "pbx.example";
        parsed->nonce = nonce;
        parsed->algorithm = algorithm;
        parsed->stale = stale;
        parsed->qop = std::move(qop);
        const char *name = code == 407 ? "Proxy-Authenticate" : "WWW-Authenticate";
        response->setHeader(name, "Digest realm=\"pbx.example\"");
        // The entry must first be created by setHeader. Its raw text holds just the realm; nonce,
        // qop and the rest reach the sender through this parsed value.
        response->headers.find(name)->front().parsed = GrammarValue(parsed);
        return response;
    }

    static std::shared_ptr<IncomingResponse> plain(int code)
    {
        auto response = std::make_shared<IncomingResponse>();
        response->status_code = code;
        return response;
    }

    // Delivers to the transaction the sender has now, which changes with a resend. The response
    // must have its status code set, as the optional is dereferenced directly.
    void answer(RequestSender &sender, const std::shared_ptr<IncomingResponse> &response)
    {
        sender.clientTransaction()->receiveResponse(int(*response->status_code), response);
    }
};

std::string headerLine(const std::string &text, const std::string &name)
{
    // Starting the match at a line break keeps Authorization from being found inside
    // Proxy-Authorization.
    const auto start = text.find("\r\n" + name + ": ");
    if (start == std::string::npos)
        return {};
    const auto end = text.find("\r\n", start + 2);
    // The value starts after the CRLF, the name, the colon and the space. With CSeq matched at 100
    // and the next CRLF at 119, it starts at 108 and is 119 - 100 - 4 - 4 = 11 characters long, as
    // in 11 REGISTER.
    return text.substr(start + 2 + name.size() + 2, end - start - 4 - name.size());
}

} // namespace

TEST(RequestSender, AnswersA401OnceWithTheNextCseq)
{
    Fixture f;
    auto sender = RequestSender::create(&f.ua, f.request(), f.handlers);
    sender->send();
    ASSERT_EQ(f.socket->sent.size(), 1u);
    const auto firstTransaction = sender->clientTransaction();
    f.answer(*sender, Fixture::challenge(401));
    ASSERT_EQ(f.socket->sent.size(), 2u);
    const std::string resend = f.socket->sent[1];
    EXPECT_EQ(headerLine(resend, "CSeq"), "11 REGISTER");
    EXPECT_NE(sender->clientTransaction(), firstTransaction);
    EXPECT_NE(headerLine(resend, "Via"), headerLine(f.socket->sent[0], "Via")); // new branch
    const std::string authorization = headerLine(resend, "Authorization");
    // The HA1 is the MD5 of user, realm and password joined by colons, which ties the stored hash
    // to one realm.
    const std::string ha1 = calculateMD5("alice:pbx.example:secret");
    EXPECT_TRUE(authorization.starts_with("Digest algorithm=MD5, username=\"alice\", "
                                          "realm=\"pbx.example\", nonce=\"n1\", "
                                          "uri=\"sip:pbx.example\", response=\""))
        << authorization;
    EXPECT_TRUE(authorization.ends_with(", nc=00000001")) << authorization;
    EXPECT_NE(authorization.find(", qop=auth, cnonce=\""), std::string::npos);
    // The answered 401 is not reported; the listener hears of the new request instead.
    EXPECT_EQ(f.events, std::vector<std::string>{"authenticated"});
    ASSERT_EQ(f.authenticated.size(), 1u);
    // The listener gets the very object the sender now holds, and its text is what went out.
    EXPECT_EQ(f.authenticated[0], sender->request());
    EXPECT_EQ(f.authenticated[0]->toString(), resend);
    // The HA1 and realm are kept; the plain password is gone.
    EXPECT_EQ(f.ua.settings.ha1, ha1);
    EXPECT_EQ(f.ua.settings.realm, "pbx.example");
    EXPECT_FALSE(f.ua.settings.password);

    f.answer(*sender, Fixture::plain(200));
    EXPECT_EQ(f.events, (std::vector<std::string>{"authenticated", "response 200"}));
}

TEST(RequestSender, ProxyChallengeGetsProxyAuthorization)
{
    Fixture f;
    auto sender = RequestSender::create(&f.ua, f.request(SipMethod::INVITE), f.handlers);
    sender->send();
    // With both qop values on offer, auth-int is chosen.
    f.answer(*sender, Fixture::challenge(407, std::nullopt, {"auth", "auth-int"}));
    ASSERT_EQ(f.socket->sent.size(), 3u); // INVITE, ACK of the 407, INVITE again
    EXPECT_TRUE(f.socket->sent[1].starts_with("ACK "));
    EXPECT_NE(headerLine(f.socket->sent[2], "Proxy-Authorization").find("qop=auth-int"),
              std::string::npos);
    EXPECT_EQ(headerLine(f.socket->sent[2], "Authorization"), "");
}

TEST(RequestSender, StaleRetryOnceThenPassedOn)
{
    Fixture f;
    auto sender = RequestSender::create(&f.ua, f.request(), f.handlers);
    sender->send();
    f.answer(*sender, Fixture::challenge(401));
    // A second challenge is answered again if it is marked stale, which means the nonce ran out
    // and not that the credentials were wrong. The count goes on to 2 although the nonce is new.
    f.answer(*sender, Fixture::challenge(401, true, {"auth"}, "MD5", "n2"));
    ASSERT_EQ(f.socket->sent.size(), 3u);
    EXPECT_NE(headerLine(f.socket->sent[2], "Authorization").find("nonce=\"n2\""),
              std::string::npos);
    EXPECT_NE(headerLine(f.socket->sent[2], "Authorization").find("nc=00000002, stale=true"),
              std::string::npos);
    EXPECT_EQ(headerLine(f.socket->sent[2], "CSeq"), "12 REGISTER");
    // The one stale retry is spent, so this response goes to the listener and nothing more is
    // sent.
    f.answer(*sender, Fixture::challenge(401, true, {"auth"}, "MD5", "n3"));
    EXPECT_EQ(f.socket->sent.size(), 3u);
    EXPECT_EQ(f.events,
              (std::vector<std::string>{"authenticated", "authenticated", "response 401"}));
}

TEST(RequestSender, FirstChallengeWithStaleFalseEndsRetries)
{
    Fixture f;
    auto sender = RequestSender::create(&f.ua, f.request(), f.handlers);
    sender->send();
    // An explicit stale=false is still answered, but it rules out the later stale retry. In the
    // test above, where the first challenge left stale out, the second one was answered.
    f.answer(*sender, Fixture::challenge(401, false));
    f.answer(*sender, Fixture::challenge(401, true));
    EXPECT_EQ(f.socket->sent.size(), 2u);
    EXPECT_EQ(f.events, (std::vector<std::string>{"authenticated", "response 401"}));
}

TEST(RequestSender, UnanswerableChallengesArePassedOn)
{
    {
        Fixture f;
        auto sender = RequestSender::create(&f.ua, f.request(), f.handlers);
        sender->send();
        // MD5-SESS is not answered, so the 401 is passed on and no second request is written.
        f.answer(*sender, Fixture::challenge(401, std::nullopt, {"auth"}, "MD5-SESS"));
        EXPECT_EQ(f.events, std::vector<std::string>{"response 401"});
        EXPECT_EQ(f.socket->sent.size(), 1u);
    }
    {
        Fixture f;
        LogCapture logs;
        auto sender = RequestSender::create(&f.ua, f.request(), f.handlers);
        sender->send();
        f.answer(*sender, Fixture::plain(401));
        EXPECT_TRUE(logs.contains(LogLevel::debug,
                                  "401 with wrong or missing challenge, cannot authenticate"));
        EXPECT_EQ(f.events, std::vector<std::string>{"response 401"});
    }
    {
        Fixture f; // no credentials at all
        f.ua.settings.password.reset();
        auto sender = RequestSender::create(&f.ua, f.request(), f.handlers);
        sender->send();
        f.answer(*sender, Fixture::challenge(401));
        EXPECT_EQ(f.events, std::vector<std::string>{"response 401"});
    }
}

TEST(RequestSender, StoredHa1DoesNotAnswerAnotherRealm)
{
    Fixture f;
    f.ua.settings.password.reset();
    // Without a password the stored HA1 is all there is, and it belongs to other.realm while the
    // challenge names pbx.example. The mismatch is logged as an error and the 401 is passed on.
    f.ua.settings.ha1 = "0123456789abcdef0123456789abcdef";
    f.ua.settings.realm = "other.realm";
    LogCapture logs;
    auto sender = RequestSender::create(&f.ua, f.request(), f.handlers);
    sender->send();
    f.answer(*sender, Fixture::challenge(401));
    EXPECT_EQ(f.events, std::vector<std::string>{"response 401"});
    EXPECT_EQ(logs.messages(LogLevel::error).size(), 1u);
}

TEST(RequestSender, ClosedUserAgentReportsOnceAndSendsNothing)
{
    Fixture f;
    // Has to be set before create, which reports the failure itself, before send is called.
    f.ua.currentStatus = UAStatus::userClosed;
    auto sender = RequestSender::create(&f.ua, f.request(), f.handlers);
    EXPECT_EQ(f.events, std::vector<std::string>{"transport error"});
    // This call must neither write to the socket nor report a second time.
    sender->send();
    EXPECT_TRUE(f.socket->sent.empty());
    EXPECT_EQ(f.events.size(), 1u);
}

TEST(RequestSender, TimeoutsAndTransportErrorsAreRelayed)
{
    Fixture f;
    auto sender = RequestSender::create(&f.ua, f.request(SipMethod::OPTIONS), f.handlers);
    sender->send();
    // An unanswered request other than INVITE ends when timer F fires, after 64 times the default
    // T1 of 500 ms.
    f.clock.advance(32000);
    EXPECT_EQ(f.events, std::vector<std::string>{"timeout"});

    Fixture g;
    // With the transport down, the failure arrives as an event and not as an exception out of
    // send.
    g.transport->disconnect();
    auto refused = RequestSender::create(&g.ua, g.request(SipMethod::OPTIONS), g.handlers);
    refused->send();
    EXPECT_EQ(g.events, std::vector<std::string>{"transport error"});
}

// The transaction outlives a sender its owner dropped (it stays in the bag until its timers end);
// what it reports later reaches nobody, and neither the sender nor its listener is kept alive.
TEST(RequestSender, ADroppedSenderOrListenerHearsNothing)
{
    Fixture f;
    auto sender = RequestSender::create(&f.ua, f.request(), f.handlers);
    sender->send();
    // Fetched now because the sender is about to go and the response has to be delivered without
    // it.
    const auto transaction = sender->clientTransaction();
    const std::weak_ptr<RequestSender> weakSender = sender;
    sender.reset();
    // Expiry shows that the test held the last strong reference, so the live transaction does not
    // own the sender.
    EXPECT_TRUE(weakSender.expired());
    transaction->receiveResponse(200, Fixture::plain(200));
    EXPECT_TRUE(f.events.empty());

    Fixture g;
    auto kept = RequestSender::create(&g.ua, g.request(), g.handlers);
    kept->send();
    const std::weak_ptr<TransactionOutcomes> weakListener = g.handlers;
    g.handlers.reset();
    EXPECT_TRUE(weakListener.expired());
    g.clock.advance(32000); // timer F: reported to a listener that is gone
    EXPECT_TRUE(g.events.empty());
    // The end state proves that the timer did its work, so the empty event list is not due to
    // nothing having happened.
    EXPECT_EQ(kept->clientTransaction()->state, TransactionState::TERMINATED);
}
