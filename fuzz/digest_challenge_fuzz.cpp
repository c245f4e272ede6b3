// A challenge value from the PBX, as a 401 carries it in WWW-Authenticate and a 407 in
// Proxy-Authenticate: read through the message parser as the request sender reads it, then
// answered with a password and with a stored HA1. Whatever the challenge holds, the answer must
// stay one header value: no line break or NUL from the server may reach the resent request.
#include "talvenet/digest_authentication.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/incoming_message.h"
#include "talvenet/parser.h"
#include "talvenet/uri.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace talvenet;

std::shared_ptr<IncomingMessage> challengeResponse(int code, const char *header,
                                                   const std::string &value)
{
    const std::string text = "SIP/2.0 " + std::to_string(code) +
                             " Challenge\r\n"
                             "Via: SIP/2.0/WSS k3j4h5g6f7d8.invalid;branch=z9hG4bK776asdhds\r\n"
                             "To: <sip:alice@pbx.example.com>;tag=1928301774\r\n"
                             "From: <sip:alice@pbx.example.com>;tag=a73kszlfl\r\n"
                             "Call-ID: a84b4c76e66710@pbx.example.com\r\n"
                             "CSeq: 1 REGISTER\r\n" +
                             header + ": " + value + "\r\nContent-Length: 0\r\n\r\n";
    return parseMessage(text, nullptr);
}

void answer(const Challenge &challenge, Credentials credentials)
{
    DigestAuthentication digest(std::move(credentials));
    const URI target("sip", "bob", "pbx.example.com");
    if (!digest.authenticate(SipMethod::INVITE, challenge, &target, "v=0\r\n"))
        return;
    const std::string value = digest.toString();
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool quiet = [] {
        Grammar::setOutputSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string value(reinterpret_cast<const char *>(data), size);
    for (const auto &[code, header] :
         {std::pair{401, "WWW-Authenticate"}, std::pair{407, "Proxy-Authenticate"}}) {
        const std::shared_ptr<IncomingMessage> response = challengeResponse(code, header, value);
        if (!response)
            continue;
        const GrammarValue parsed =
            response->parseHeader(code == 407 ? "proxy-authenticate" : "www-authenticate");
        if (!parsed.isParsedData())
            continue;
        const Challenge challenge = challengeFrom(*parsed.parsedData());
        answer(challenge, {"alice", "secret", std::nullopt, std::nullopt});
        answer(challenge, {"alice", std::nullopt, challenge.realm,
                           std::string("0123456789abcdef0123456789abcdef")});
    }
    return 0;
}
