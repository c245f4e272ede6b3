#pragma once

#include "talvenet/event_manager/event_manager.h"
#include "talvenet/settings.h"
#include "talvenet/uri.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace talvenet {

class Dialog;
class SocketTransport;
class TransactionBase;

// The user agent's own contact. Its text form is the Contact value of requests: "<", the
// GRUU of the mode or the contact URI (the anonymous URI when anonymous), ";ob" when outbound
// without that GRUU, ">".
struct Contact
{
    std::optional<std::string> pub_gruu;
    std::optional<std::string> temp_gruu;
    bool anonymous = false;
    bool outbound = false;
    std::optional<URI> uri;

    std::string toString() const;
};

enum class UAStatus { init, ready, userClosed, notReady };
// "UAStatus.ready"
std::string toString(UAStatus status);

// What the SIP core calls of the user agent that drives it. The user agent implements it; tests
// use a small in-memory one.
class UserAgentInterface : public EventManager
{
public:
    virtual const Configuration &configuration() const = 0;
    virtual const Contact &contact() const = 0;
    virtual UAStatus status() const = 0;
    virtual SocketTransport *transport() const = 0;

    // The user agent keeps the transaction in its bag until destroyTransaction.
    virtual void newTransaction(const std::shared_ptr<TransactionBase> &transaction) = 0;
    virtual void destroyTransaction(TransactionBase *transaction) = 0;
    virtual void newDialog(Dialog *dialog) = 0;
    virtual void destroyDialog(Dialog *dialog) = 0;

    // "password", "realm", "ha1" (clears the password), "display_name", "uri"; anything else
    // is logged and refused.
    virtual bool set(std::string_view parameter, const std::string &value) = 0;
};

} // namespace talvenet
