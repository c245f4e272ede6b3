/*
 * Asks the user to confirm or disconnect another device of the number. The constructor fixes the
 * sentences once; both buttons lead to run(), which starts the matching task and keeps the banner
 * busy until it ends. A view that rebuilds its content calls takeBusy() first, so a banner with a
 * running task outlives the content it sat in.
 */
#include "app/screens/account/pending_phone_banner.h"

#include "app/screens/account/paired_device_actions.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_button.h"
#include "design/pbx_decision_banner.h"
#include "design/pbx_icon.h"
#include "design/pbx_icon_tile.h"
#include "features/auth/auth_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"
#include "runtime/async/unawaited.h"

#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

struct BannerWords
{
    QString title;
    QString body;
};

// The title names the number only in the full wording and only when one is given, otherwise the
// device. The body has four forms, by compact and by whether the device has a contentFrom moment
// to state.
BannerWords wordsFor(const AppLocalizations &l10n, const PairedDevice &device, bool compact,
                     const std::optional<QString> &number)
{
    std::optional<QString> moment;
    if (device.contentFrom)
        moment = formatMoment(l10n, *device.contentFrom);
    BannerWords words;
    words.title = compact || !number ? l10n.deviceWaitingForConfirmation(device.name)
                                     : l10n.deviceNewOnNumber(*number);
    if (compact)
        words.body = moment ? l10n.devicePendingAdded(*moment) : l10n.devicePendingUndated();
    else
        words.body = moment ? l10n.devicePendingAskAdded(device.name, *moment)
                            : l10n.devicePendingAsk(device.name);
    return words;
}

PbxButton *smallButton(PbxButtonKind kind, const QString &label)
{
    auto *button = new PbxButton(kind, label);
    button->setSmall(true);
    return button;
}

} // namespace

PendingPhoneBanner::PendingPhoneBanner(ProviderContainer &container, PairedDevice device,
                                       bool compact, bool padded, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_device(std::move(device))
{
    setObjectName(m_device.id);
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const AuthState &auth = container.read(authControllerProvider)->state();
    std::optional<QString> number;
    // Read once here: a later change of the sign-in state does not reword this banner.
    if (auth.kind == AuthKind::signedIn && auth.identity)
        number = auth.identity->primaryNumber;
    const BannerWords words = wordsFor(l10n, m_device, compact, number);

    m_confirm = smallButton(PbxButtonKind::filled, l10n.deviceConfirm());
    m_disconnect = smallButton(PbxButtonKind::outlined, l10n.deviceDisconnect());
    connect(m_confirm, &PbxButton::clicked, this, [this] { run(confirmPairedPhone); });
    connect(m_disconnect, &PbxButton::clicked, this, [this] { run(revokePairedPhone); });

    // Banners take the height their wrapped sentences need at the width given; a Maximum policy
    // would hold them to one unwrapped line and cut the rest without an ellipsis.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padded ? QMargins(20, 12, 20, 0) : QMargins());
    layout->addWidget(new PbxDecisionBanner(words.title, words.body, lucide::phone,
                                            PbxTileTone::warning, {m_confirm, m_disconnect},
                                            compact));
    setPbxAccessibleRole(this, PbxAccessibleRole::liveRegion);
    setAccessibleName(words.title + QStringLiteral(", ") + words.body);
}

// Finds banners at any depth below content and returns the busy ones without a parent; null
// content gives an empty hash. Idle ones stay behind and go with the content.
QHash<QString, PendingPhoneBanner *> PendingPhoneBanner::takeBusy(QWidget *content)
{
    QHash<QString, PendingPhoneBanner *> busy;
    if (!content)
        return busy;
    for (PendingPhoneBanner *banner : content->findChildren<PendingPhoneBanner *>()) {
        // The hash holds one banner per device id, so a second busy one for the same id is left in
        // place instead of overwriting the first.
        if (!banner->busy() || busy.contains(banner->device().id))
            continue;
        banner->setParent(nullptr);
        busy.insert(banner->device().id, banner);
    }
    return busy;
}

void PendingPhoneBanner::setBusy(bool busy)
{
    m_busy = busy;
    m_confirm->setEnabled(!busy);
    m_disconnect->setEnabled(!busy);
}

// Both buttons share one busy flag, so Disconnect cannot start while Confirm still runs.
void PendingPhoneBanner::run(Action action)
{
    if (m_busy)
        return;
    setBusy(true);
    // Captures nothing: the banner and the action are parameters, which live in the coroutine
    // frame, while captures would die with this lambda when run() returns.
    auto running = [](QPointer<PendingPhoneBanner> self, Action act) -> QCoro::Task<void> {
        // A QCoro task starts at once, so self is still set here; after the co_await the banner
        // may be deleted, hence the checks.
        auto acting = act(self, *self->m_container, self->m_device);
        try {
            co_await std::move(acting);
        } catch (...) {
            if (self)
                self->setBusy(false);
            throw;
        }
        if (self)
            self->setBusy(false);
    };
    // A failure that is not the PBX's has nobody above this button to go to.
    unawaited(running(QPointer<PendingPhoneBanner>(this), std::move(action)), ignoreTaskError);
}

} // namespace halvestra
