#pragma once

#include <functional>

class QObject;

namespace halvestra {

class ProviderContainer;

// Rebuilds an account view after the current event whenever the sign-in, the paired devices or
// the right to manage other devices changes, or the view asks for it. Deferred: a change may come
// from inside a handler of a view the rebuild replaces; several changes in one event rebuild once.
class AccountRebuild
{
public:
    AccountRebuild(QObject *owner, std::function<void()> rebuild);

    // Follows the account's providers for as long as the owner lives.
    void watch(ProviderContainer &container);
    void schedule();

private:
    QObject *m_owner;
    std::function<void()> m_rebuild;
    bool m_pending = false;
};

} // namespace halvestra
