/*
 * Shows a banner while the chat link is offline and passes each change on. The constructor sets
 * the first visibility straight from the current state; later changes go through follow(), which
 * also announces and signals them.
 */
#include "app/screens/chat/chat_offline_banner.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "features/chat/chat_controller.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace halvestra {

ChatOfflineBanner::ChatOfflineBanner(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chat-offline-banner"));
    const QString title = AppLocalizations::of(this).chatOfflineBanner();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PbxInfoBanner(title, {}, lucide::wifiOff));
    setAccessibleName(title);
    setPbxAccessibleRole(this, PbxAccessibleRole::liveRegion);
    // The selector narrows the chat state to one boolean, so follow() gets just the offline fact
    // and not the whole state.
    container.select(
        this, chatControllerProvider,
        [](const ChatState &state) { return state.link == ChatLink::offline; },
        [this](bool offline) { follow(offline); });
    // Set directly and not through follow(), so a page opened while offline shows the banner
    // without an announcement or a signal.
    setVisible(container.read(chatControllerProvider)->state().link == ChatLink::offline);
}

// The banner is made visible before it is announced, and the signal comes last, when its
// visibility already matches the value sent. Going back online is signalled but not announced.
void ChatOfflineBanner::follow(bool offline)
{
    setVisible(offline);
    if (offline)
        announcePbxChange(this);
    Q_EMIT offlineChanged(offline);
}

} // namespace halvestra
