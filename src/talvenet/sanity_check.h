#pragma once

namespace talvenet {

class IncomingMessage;
class SocketTransport;
class TransactionBag;
class UserAgentInterface;

// Decides whether a parsed message may enter the stack: mandatory headers, URI scheme, loops,
// body length against Content-Length, merged requests and a single Via in responses. A failing
// request is answered statelessly on the transport where a status applies; a failing response is
// dropped. The bag is the user agent's store of live transactions.
bool sanityCheck(IncomingMessage &message, UserAgentInterface &ua, const TransactionBag &bag,
                 SocketTransport *transport);

} // namespace talvenet
