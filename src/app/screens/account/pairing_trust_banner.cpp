/*
 * Shows at most one body at a time, made anew by present() when the watched content trust changes.
 * While the device is limited the body is a ContentLimitNotice, otherwise a column with one
 * PendingPhoneBanner per pending device; with neither, the widget hides. Banners whose action
 * still runs are carried from the old body into the new column, so a press in progress keeps its
 * disabled buttons.
 */
#include "app/screens/account/pairing_trust_banner.h"

#include "app/screens/account/content_limit_notice.h"
#include "app/screens/account/pending_phone_banner.h"
#include "features/account/paired_devices.h"

#include <QTimer>
#include <QVBoxLayout>

namespace halvestra {

PairingTrustBanner::PairingTrustBanner(ProviderContainer &container,
                                       std::function<void()> onTrusted, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_onTrusted(std::move(onTrusted))
{
    // Banners take the height their wrapped sentences need at the width given; a Maximum policy
    // would hold them to one unwrapped line and cut the rest without an ellipsis.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Shown again over a list that is already known: read it afresh.
    if (container.exists(pairedDevicesProvider)) {
        // Put off to the event loop, so the refresh starts after the constructor is done; with
        // this as context the call is dropped if the banner is gone first.
        QTimer::singleShot(0, this, [this] { refreshFuture(*m_container, pairedDevicesProvider); });
    }
    container.select(
        this, contentTrustProvider, [](const ContentTrust &trust) { return trust.limited(); },
        [this](bool limited) {
            if (!limited && m_onTrusted)
                m_onTrusted();
        });
    container.watch(this, contentTrustProvider,
                    [this](const ContentTrust &trust) { present(trust); });
    present(container.read(contentTrustProvider));
}

void PairingTrustBanner::present(const ContentTrust &trust)
{
    // Must come before the old body is let go: the banners are its children and would die with it.
    // Those taken have no parent, so each path below places or deletes them.
    QHash<QString, PendingPhoneBanner *> busyBanners = PendingPhoneBanner::takeBusy(m_body);
    if (m_body)
        m_body->deleteLater();
    m_body = nullptr;
    if (!trust.limited() && trust.pending.isEmpty()) {
        for (PendingPhoneBanner *banner : std::as_const(busyBanners))
            banner->deleteLater();
        setVisible(false);
        return;
    }
    if (trust.limited()) {
        m_body = new ContentLimitNotice(*m_container, this);
    } else {
        m_body = new QWidget(this);
        auto *column = new QVBoxLayout(m_body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const PairedDevice &device : trust.pending) {
            // With A and B busy and B and C pending, B is taken and reused, C gets a new banner,
            // and A stays in the hash for the last loop to delete.
            PendingPhoneBanner *banner = busyBanners.take(device.id);
            if (!banner)
                banner = new PendingPhoneBanner(*m_container, device, false, true, m_body);
            column->addWidget(banner);
        }
    }
    // Their devices are no longer pending.
    for (PendingPhoneBanner *banner : std::as_const(busyBanners))
        banner->deleteLater();
    layout()->addWidget(m_body);
    setVisible(true);
}

} // namespace halvestra
