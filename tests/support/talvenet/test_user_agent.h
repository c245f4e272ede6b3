/*
 * Stands in for the full agent behind UserAgentInterface: tests write the public fields, the core
 * reads them through the overridden getters, and its calls can be checked afterwards.
 */
#pragma once

#include "talvenet/user_agent_interface.h"

#include <memory>
#include <string>
#include <vector>

namespace talvenet::testing {

// An in-memory user agent: configuration and contact are plain fields, and calls from the core
// are recorded.
class TestUserAgent final : public UserAgentInterface
{
public:
    TestUserAgent();

    Configuration settings;
    Contact ownContact;
    UAStatus currentStatus = UAStatus::ready;
    // Null until a test sets it. The transport is not owned, so it must outlive its use here.
    SocketTransport *currentTransport = nullptr;

    std::vector<std::shared_ptr<TransactionBase>> transactions; // the bag, in order
    // Plain pointers without ownership, unlike the shared ones in transactions.
    std::vector<Dialog *> dialogs;
    // Parameter name and value of each set() call, in call order.
    std::vector<std::pair<std::string, std::string>> setCalls;

    // Returns a reference to the live field, so a later change by the test shows through
    // references already handed out.
    const Configuration &configuration() const override { return settings; }
    const Contact &contact() const override { return ownContact; }
    UAStatus status() const override { return currentStatus; }
    SocketTransport *transport() const override { return currentTransport; }

    void newTransaction(const std::shared_ptr<TransactionBase> &transaction) override;
    void destroyTransaction(TransactionBase *transaction) override;
    void newDialog(Dialog *dialog) override;
    void destroyDialog(Dialog *dialog) override;
    bool set(std::string_view parameter, const std::string &value) override;
};

} // namespace talvenet::testing
