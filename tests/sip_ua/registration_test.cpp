// Registration over a scripted socket and a manual clock: the REGISTER on the wire, the granted
// expiry and refresh, 423 and digest answers, transport loss, un-REGISTER at stop.
#include "talvenet/registrator.h"

#include "sip_ua/ua_fixture.h"
#include "support/talvenet/log_capture.h"

#include <gtest/gtest.h>

#include <regex>

using namespace talvenet;
using namespace talvenet::testing;

// Opening the socket is enough to send the REGISTER, so it is already the one sent message when
// startAndConnect returns.
TEST(Registration, RegisterOnConnectCarriesTheContactAndHeaders)
{
    UaFixture f;
    f.startAndConnect();
    ASSERT_EQ(f.socket->sent.size(), 1u);
    const std::string request = f.lastSent();
    // The host is random for a user agent, so the expected Contact is built from the configuration
    // instead of a literal.
    const std::string via = f.ua->configuration().via_host;
    EXPECT_EQ(firstLine(request), "REGISTER sip:pbx.example.com SIP/2.0");
    // The transport is lower case here although the agent's own contact says WSS. The order of the
    // parameters matters to other tests: okTo cuts the header at +sip.ice and the stop test cuts
    // it at the trailing expires.
    EXPECT_TRUE(std::regex_match(
        valueOf(request, "Contact"),
        std::regex("<sip:[a-z0-9]{8}@" + via +
                   ";transport=wss>;\\+sip\\.ice;reg-id=1;\\+sip\\.instance=\"<urn:uuid:" +
                   kInstanceId + ">\";expires=60")))
        << valueOf(request, "Contact");
    EXPECT_EQ(valueOf(request, "Expires"), "60");
    EXPECT_EQ(valueOf(request, "To"), "<sip:1001@pbx.example.com>");
    EXPECT_TRUE(valueOf(request, "From").starts_with("<sip:1001@pbx.example.com>;tag="));
    EXPECT_TRUE(std::regex_match(valueOf(request, "Call-ID"), std::regex("[a-z0-9]{22}")));
    EXPECT_EQ(valueOf(request, "CSeq"), "1 REGISTER");
    EXPECT_EQ(valueOf(request, "Allow"),
              "INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY");
    EXPECT_EQ(valueOf(request, "Supported"), "path,gruu,outbound");
    EXPECT_EQ(valueOf(request, "User-Agent"), "talvenet v0.5.3");
    // The settings hold this password, and it must not travel in the clear.
    EXPECT_EQ(request.find("pw-1001"), std::string::npos);
    // An open socket makes the agent ready, but the registered event has to wait for a 2xx.
    EXPECT_EQ(f.events, (std::vector<std::string>{"connecting", "connected"}));
    EXPECT_EQ(f.ua->status(), UAStatus::ready);
}

// The refresh is due 5 s before the granted expiry and no sooner than 5 s after the answer: 60
// gives 55 s, 30 gives 25 s, and 3, which would give -2 s, becomes 5 s.
TEST(Registration, GrantedExpirySetsTheRefreshAndOnlyTheFirstSuccessReports)
{
    UaFixture f;
    f.startAndConnect();
    const std::string first = f.lastSent();
    f.deliver(f.okTo(first));
    EXPECT_TRUE(f.ua->isRegistered());
    ASSERT_EQ(f.causes.size(), 1u);
    EXPECT_EQ(f.causes[0], (ErrorCause{200, "registered", "OK"}));
    f.clock.advance(0); // the finished transaction's zero-length timer
    EXPECT_EQ(f.clock.nextDueIn(), 55000);

    // One millisecond short of the due time nothing is sent and the next millisecond brings the
    // REGISTER, which pins the delay from both sides.
    f.clock.advance(54999);
    EXPECT_EQ(f.socket->sent.size(), 1u);
    f.clock.advance(1);
    ASSERT_EQ(f.socket->sent.size(), 2u);
    const std::string refresh = f.lastSent();
    // The same Call-ID and Contact with a higher CSeq mark this as a renewal of the existing
    // binding.
    EXPECT_EQ(valueOf(refresh, "Call-ID"), valueOf(first, "Call-ID"));
    EXPECT_EQ(valueOf(refresh, "CSeq"), "2 REGISTER");
    EXPECT_EQ(valueOf(refresh, "Contact"), valueOf(first, "Contact"));

    // A contact granted 30 s refreshes after 25 s, and the next REGISTER still asks for 60.
    f.deliver(f.okTo(refresh, "30"));
    f.clock.advance(0);
    EXPECT_EQ(f.clock.nextDueIn(), 25000);
    // The second 2xx moved the timer but raised no event; listeners heard registered once, from
    // the first.
    EXPECT_EQ(f.events, (std::vector<std::string>{"connecting", "connected", "registered"}));
    f.clock.advance(25000);
    EXPECT_EQ(valueOf(f.lastSent(), "Expires"), "60");

    // Below 10 s the refresh comes 5 s after the answer.
    f.deliver(f.okTo(f.lastSent(), "3"));
    f.clock.advance(0);
    EXPECT_EQ(f.clock.nextDueIn(), 5000);
}

// None of these answers may leave the agent registered or arm a refresh, but they differ in
// whether they end the pending request.
TEST(Registration, AnswersThatAreIgnored)
{
    LogCapture logs;
    UaFixture f;
    f.startAndConnect();
    const std::string request = f.lastSent();
    // A provisional answer, a 2xx without Contact and one not pointing to us.
    f.deliver(UaFixture::responseTo(request, 100, "Trying"));
    EXPECT_FALSE(f.ua->isRegistered());
    // The 100 does not finish the request, so this call finds it still running, logs that and
    // sends nothing.
    f.ua->register_();
    EXPECT_TRUE(logs.contains(LogLevel::debug, "Register request in progress..."));
    EXPECT_EQ(f.socket->sent.size(), 1u);

    // This 2xx is ignored as a grant but still ends the pending request. Otherwise the next
    // register_ would be refused as in progress and the second 2xx would have no request of its
    // own to answer.
    f.deliver(UaFixture::responseTo(request, 200, "OK"));
    EXPECT_TRUE(logs.contains(LogLevel::debug,
                              "no Contact header in response to REGISTER, response ignored"));
    f.ua->register_();
    // The Contact is well formed, but its user and host are not the ones the agent registered, so
    // its 60 s must not count as a grant.
    f.deliver(UaFixture::responseTo(f.lastSent(), 200, "OK",
                                    "Contact: <sip:other@10.0.0.9;transport=ws>;expires=60\r\n"));
    EXPECT_TRUE(
        logs.contains(LogLevel::debug, "no Contact header pointing to us, response ignored"));
    EXPECT_FALSE(f.ua->isRegistered());
    EXPECT_FALSE(f.ua->registrator().refreshPending());
}

TEST(Registration, IntervalTooBriefIsFollowed)
{
    UaFixture f;
    f.startAndConnect();
    f.deliver(UaFixture::responseTo(f.lastSent(), 423, "Interval Too Brief", "Min-Expires: 5\r\n"));
    // The retry leaves while the 423 is being delivered; the clock has not moved.
    ASSERT_EQ(f.socket->sent.size(), 2u);
    // The 5 s of Min-Expires is raised to 10, and the header and the Contact parameter have to
    // carry the same number.
    EXPECT_EQ(valueOf(f.lastSent(), "Expires"), "10");
    EXPECT_TRUE(valueOf(f.lastSent(), "Contact").ends_with(";expires=10"));
    EXPECT_EQ(valueOf(f.lastSent(), "CSeq"), "2 REGISTER");

    // Without Min-Expires there is no value to retry with, so the registration fails instead of
    // sending the same request again.
    f.deliver(UaFixture::responseTo(f.lastSent(), 423, "Interval Too Brief"));
    EXPECT_EQ(f.socket->sent.size(), 2u);
    // No unregister follows, because the agent was never registered.
    ASSERT_EQ(f.events.back(), "registrationFailed");
    EXPECT_EQ(f.causes.back(), (ErrorCause{423, "SIP Failure Code", "Interval Too Brief"}));
}

TEST(Registration, FailureWhileRegisteredReportsFailedThenUnregister)
{
    UaFixture f;
    f.startAndConnect();
    f.deliver(f.okTo(f.lastSent()));
    // Running to the refresh at 55 s puts a second REGISTER on the wire, and that is the one
    // refused below.
    f.clock.advance(55000);
    f.deliver(UaFixture::responseTo(f.lastSent(), 403, "Forbidden"));
    EXPECT_FALSE(f.ua->isRegistered());
    // Guards the end() - 2 in the next check.
    ASSERT_GE(f.events.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(f.events.end() - 2, f.events.end()),
              (std::vector<std::string>{"registrationFailed", "unregister"}));
    // Both events carry a cause, so the last two causes belong to the last two events, and both
    // repeat the refusal.
    EXPECT_EQ(f.causes[f.causes.size() - 2], (ErrorCause{403, "Rejected", "Forbidden"}));
    EXPECT_EQ(f.causes.back(), (ErrorCause{403, "Rejected", "Forbidden"}));
}

TEST(Registration, DigestChallengeIsAnsweredWithTheNextCseq)
{
    UaFixture f;
    f.startAndConnect();
    // The challenge is answered at once from the password in the settings, with no listener
    // involved.
    f.deliver(UaFixture::responseTo(
        f.lastSent(), 401, "Unauthorized",
        "WWW-Authenticate: Digest realm=\"pbx.example.com\", nonce=\"abc123\", qop=\"auth\"\r\n"));
    ASSERT_EQ(f.socket->sent.size(), 2u);
    const std::string answered = f.lastSent();
    EXPECT_EQ(valueOf(answered, "CSeq"), "2 REGISTER");
    EXPECT_NE(lineOf(answered, "Authorization"), "");
    EXPECT_EQ(answered.find("pw-1001"), std::string::npos);
    f.deliver(f.okTo(answered));
    EXPECT_TRUE(f.ua->isRegistered());
    // The digest hash covers the realm, so the realm of the challenge is stored together with ha1.
    // With those two kept, the plain password is dropped from the configuration.
    EXPECT_EQ(f.ua->configuration().realm, "pbx.example.com");
    EXPECT_FALSE(f.ua->configuration().password);
    EXPECT_TRUE(f.ua->configuration().ha1);
}

TEST(Registration, TransportLossForgetsAndReconnectRegistersAgain)
{
    UaFixture f;
    f.startAndConnect();
    f.deliver(f.okTo(f.lastSent()));
    f.socket->closeByServer(1006, "gone");
    EXPECT_FALSE(f.ua->isRegistered());
    EXPECT_FALSE(f.ua->registrator().refreshPending());
    EXPECT_EQ(f.ua->status(), UAStatus::notReady);
    // The loss ends the registration without any SIP response, hence status 0 and an empty reason
    // phrase.
    EXPECT_EQ(f.lastCause["unregister"], (ErrorCause{0, "unregistered", ""}));
    EXPECT_EQ(f.lastCause["disconnected"].status_code, 1006);

    // Counted after the loss, so that the check below proves exactly one REGISTER for the
    // reconnect.
    const auto sentBefore = f.socket->sent.size();
    // Moves by whatever is due next, which keeps any reconnect delay out of the test.
    f.clock.advance(f.clock.nextDueIn());
    f.socket->open();
    EXPECT_EQ(f.ua->status(), UAStatus::ready);
    ASSERT_EQ(f.socket->sent.size(), sentBefore + 1);
    EXPECT_EQ(firstLine(f.lastSent()), "REGISTER sip:pbx.example.com SIP/2.0");
    f.deliver(f.okTo(f.lastSent()));
    EXPECT_TRUE(f.ua->isRegistered());
}

TEST(Registration, TransportErrorWhileRegisteringFailsWithConnectionError)
{
    UaFixture f;
    f.startAndConnect();
    // The REGISTER is still unanswered here, so the loss has to fail the request itself and not
    // just the socket.
    f.socket->closeByServer(1006, "gone");
    // Searched for instead of taken from the back, because the disconnect raises events of its own
    // around it.
    ASSERT_NE(std::find(f.events.begin(), f.events.end(), "registrationFailed"), f.events.end());
    EXPECT_NE(std::find(f.causes.begin(), f.causes.end(),
                        ErrorCause{500, "SIP Failure Code", "Connection Error"}),
              f.causes.end());
    // If this stayed set, the register_ after a reconnect would be refused as already in progress.
    EXPECT_FALSE(f.ua->registrator().registering());
}

// Stop sends the un-REGISTER first and keeps the socket open for 2000 ms, so the registrar's
// answer can still arrive and be reported.
TEST(Registration, StopUnregistersAndClosesTwoSecondsLater)
{
    LogCapture logs;
    UaFixture f;
    f.startAndConnect();
    const std::string first = f.lastSent();
    f.deliver(f.okTo(first));
    f.ua->stop();
    ASSERT_EQ(f.socket->sent.size(), 2u);
    // Despite the variable's name this is a REGISTER with expiry 0, not a BYE.
    const std::string bye = f.lastSent();
    EXPECT_EQ(valueOf(bye, "Expires"), "0");
    const std::string contact = valueOf(first, "Contact");
    // Removing a binding needs the same Contact as the first REGISTER; just the trailing
    // expires=60 turns into expires=0.
    EXPECT_EQ(valueOf(bye, "Contact"),
              contact.substr(0, contact.rfind(";expires=")) + ";expires=0");
    EXPECT_EQ(valueOf(bye, "Call-ID"), valueOf(first, "Call-ID"));
    EXPECT_EQ(f.ua->status(), UAStatus::userClosed);
    EXPECT_EQ(f.socket->disconnects, 0);
    f.deliver(f.okTo(bye, "0"));
    EXPECT_EQ(f.events.back(), "unregister");
    EXPECT_EQ(f.causes.back(), (ErrorCause{200, "unregistered", "OK"}));

    f.clock.advance(1999);
    EXPECT_EQ(f.socket->disconnects, 0);
    f.clock.advance(1);
    EXPECT_EQ(f.socket->disconnects, 1);
    EXPECT_TRUE(logs.contains(LogLevel::info, "Closing connection"));

    // A second stop does nothing but log.
    f.ua->stop();
    EXPECT_TRUE(logs.contains(LogLevel::debug, "UA already closed"));
}

TEST(Registration, StopWithNothingPendingClosesAtOnce)
{
    // With registration on connect turned off there is no binding to remove, so stop has nothing
    // to wait for and closes without the clock moving.
    UaFixture f(false);
    f.startAndConnect();
    f.ua->stop();
    EXPECT_EQ(f.socket->disconnects, 1);
    EXPECT_TRUE(f.socket->sent.empty());
    bool done = false;
    bool result = false;
    // Unregistering while not registered counts as success: the callback runs before the call
    // returns and nothing is sent.
    f.ua->registrator().unregister([&](bool ok) {
        done = true;
        result = ok;
    });
    EXPECT_TRUE(done && result);
    EXPECT_TRUE(f.socket->sent.empty());
}

TEST(Registration, RestartKeepsTheInstanceAndTheRegistration)
{
    // Two user agents made in turn for one device (as every start makes a new one) register the
    // same instance, so the registrar refreshes one binding instead of adding another.
    std::string firstInstance;
    for (int run = 0; run < 2; ++run) {
        UaFixture f;
        f.startAndConnect();
        const std::string contact = valueOf(f.lastSent(), "Contact");
        // The user and host of the contact are random, so the comparison starts at the instance.
        // It takes in the trailing expires=60 too, which is equal in both runs.
        const std::string instance = contact.substr(contact.find("+sip.instance"));
        if (run == 0)
            firstInstance = instance;
        else
            EXPECT_EQ(instance, firstInstance);
    }
}

TEST(Registration, RefreshGoesToAnExpiringListenerInstead)
{
    UaFixture f;
    int expiring = 0;
    // Having a listener for this event is what switches the automatic refresh off; renewing
    // becomes the listener's task.
    Listener l = f.ua->on<EventRegistrationExpiring>([&](const auto &) { ++expiring; });
    f.startAndConnect();
    f.deliver(f.okTo(f.lastSent()));
    f.clock.advance(55000);
    EXPECT_EQ(expiring, 1);
    EXPECT_EQ(f.socket->sent.size(), 1u);
    // 55 of the granted 60 s have passed, so the registration still holds although nobody renewed
    // it.
    EXPECT_TRUE(f.ua->isRegistered());
}

// The 32 s are 64 times the SIP base interval T1 of 500 ms. No answer arrives, so the agent makes
// up the 408 cause itself.
TEST(Registration, TimeoutFailsWithRequestTimeout)
{
    UaFixture f;
    f.startAndConnect();
    f.clock.advance(32000); // the non-INVITE client transaction's timer F
    ASSERT_EQ(f.events.back(), "registrationFailed");
    EXPECT_EQ(f.lastCause["registrationFailed"],
              (ErrorCause{408, "Unavailable", "Request Timeout"}));
    EXPECT_FALSE(f.ua->registrator().registering());
}
