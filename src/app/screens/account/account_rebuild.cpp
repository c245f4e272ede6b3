/*
 * Merges change notices into one zero-delay timer that calls the rebuild function; the timer's
 * lambda uses this, so the object must live as long as its owner.
 */
#include "app/screens/account/account_rebuild.h"

#include "features/account/paired_devices.h"
#include "features/auth/auth_controller.h"

#include <QTimer>

namespace halvestra {

AccountRebuild::AccountRebuild(QObject *owner, std::function<void()> rebuild)
    : m_owner(owner)
    , m_rebuild(std::move(rebuild))
{}

void AccountRebuild::watch(ProviderContainer &container)
{
    const auto changed = [this](const auto &) { schedule(); };
    container.watch(m_owner, authControllerProvider, changed);
    container.watch(m_owner, pairedDevicesProvider, changed);
    container.select(
        m_owner, contentTrustProvider, [](const ContentTrust &t) { return t.canManageOthers(); },
        changed);
}

void AccountRebuild::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, m_owner, [this] {
        // Cleared first, so a change made during the rebuild schedules another one.
        m_pending = false;
        m_rebuild();
    });
}

} // namespace halvestra
