/*
 * Shows a banner when this device is limited in the chat and files it sees, and hides itself
 * otherwise. The constructor subscribes to contentTrustProvider and then presents the current
 * value, so a first state is there before any change arrives. Later values take the same path
 * through present(), which drops the old banner and builds a new one.
 */
#include "app/screens/account/content_limit_notice.h"

#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "features/account/paired_devices.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"

#include <QVBoxLayout>

namespace halvestra {

ContentLimitNotice::ContentLimitNotice(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    // Banners take the height their wrapped sentences need at the width given; a Maximum policy
    // would hold them to one unwrapped line and cut the rest without an ellipsis.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    container.watch(this, contentTrustProvider,
                    [this](const ContentTrust &trust) { present(trust); });
    present(container.read(contentTrustProvider));
}

void ContentLimitNotice::present(const ContentTrust &trust)
{
    if (m_banner)
        m_banner->deleteLater();
    // Cleared at once because deleteLater() acts only later from the event loop; banner() must not
    // hand out the widget being dropped.
    m_banner = nullptr;
    // Without a record of this device there is no text to build, and trust.self is dereferenced
    // below.
    if (!trust.limited() || !trust.self) {
        setVisible(false);
        return;
    }
    const AppLocalizations &l10n = AppLocalizations::of(this);
    std::optional<QString> moment;
    if (trust.self->contentFrom)
        moment = formatPairingMoment(l10n, *trust.self->contentFrom);
    const ContentLimitCopy copy = contentLimitCopy(l10n.onDevice(), *trust.self, moment);
    m_banner = new PbxInfoBanner(copy.title, copy.body,
                                 copy.warning ? lucide::triangleAlert : lucide::info, nullptr,
                                 copy.warning, this);
    layout()->addWidget(m_banner);
    setVisible(true);
}

} // namespace halvestra
