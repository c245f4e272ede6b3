/*
 * Keeps the transactions and dialogs that the core registers in lists a test can inspect, and
 * applies runtime parameter changes to its settings. Entries enter and leave through the paired
 * new and destroy calls.
 */
#include "support/talvenet/test_user_agent.h"

#include "talvenet/logger.h"

#include <algorithm>

namespace talvenet::testing {

TestUserAgent::TestUserAgent()
{
    settings.uri = URI("sip", "alice", "pbx.example.com");
    settings.display_name = "Alice";
    settings.call_id_prefix = "abcde";
    settings.via_host = "k3j4h5g6f7d8.invalid";
    settings.user_agent = "Halvestra test";
    settings.session_timers = false;
}

void TestUserAgent::newTransaction(const std::shared_ptr<TransactionBase> &transaction)
{
    transactions.push_back(transaction);
}

void TestUserAgent::destroyTransaction(TransactionBase *transaction)
{
    // Matches by address and releases the list's share of ownership, which destroys the
    // transaction if no one else holds it.
    std::erase_if(transactions, [&](const auto &held) { return held.get() == transaction; });
}

void TestUserAgent::newDialog(Dialog *dialog)
{
    dialogs.push_back(dialog);
}

void TestUserAgent::destroyDialog(Dialog *dialog)
{
    // Removes the pointer only; the dialog itself is not deleted.
    std::erase(dialogs, dialog);
}

bool TestUserAgent::set(std::string_view parameter, const std::string &value)
{
    // Recorded before the parameter is examined, so refused calls appear in the list too.
    setCalls.emplace_back(std::string(parameter), value);
    if (parameter == "password") {
        settings.password = value;
    } else if (parameter == "realm") {
        settings.realm = value;
    } else if (parameter == "ha1") {
        settings.ha1 = value;
        // The hash takes the place of the plain password, which is cleared.
        settings.password.reset();
    } else if (parameter == "display_name") {
        settings.display_name = value;
    } else if (parameter == "uri") {
        auto uri = URI::parse(value);
        // Text that does not parse leaves the previous URI in force.
        if (!uri)
            return false;
        settings.uri = std::move(*uri);
    } else {
        logger().error("set() | cannot set \"" + std::string(parameter) +
                       "\" parameter in runtime");
        return false;
    }
    return true;
}

} // namespace talvenet::testing
