#pragma once

#include "talvenet/event_manager/event_manager.h"
#include "talvenet/uri.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace talvenet {

class Dialog;
class SocketTransport;
class TransactionBase;

// The configuration fields the SIP core reads.
struct Settings
{
    std::optional<URI> uri;
    std::optional<std::string> display_name;
    std::string call_id_prefix; // five [a-z0-9] characters per configuration load
    std::string via_host;
    std::string user_agent;
    bool session_timers = false;
    std::optional<std::string> authorization_user;
    std::optional<std::string> password;
    std::optional<std::string> realm;
    std::optional<std::string> ha1;
};

// The user agent's own contact as far as the core reads it.
struct Contact
{
    std::optional<std::string> pub_gruu;
    std::optional<std::string> temp_gruu;
};

enum class UAStatus { init, ready, userClosed, notReady };

// What the SIP core calls of the user agent that drives it. The user agent implements it; tests
// use a small in-memory one.
class UserAgentInterface : public EventManager
{
public:
    virtual const Settings &configuration() const = 0;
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
