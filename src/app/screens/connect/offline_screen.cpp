/*
 * Lays out the page for a stored session that has no usable connection, and lays it out again when
 * the sign-in state changes. The constructor builds a fixed frame, a scrolled column over two
 * buttons, and showFailure() replaces the one block inside the column. The buttons only start
 * restore() or logout() on the auth controller; what comes of them returns as an AuthState through
 * the watched provider. m_failure is the single value that picks tile, texts and advice.
 */
#include "app/screens/connect/offline_screen.h"

#include "app/screens/connect/sign_in_page_parts.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_icon_tile.h"
#include "design/pbx_screen_intro.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/auth/auth_controller.h"
#include "l10n/api_messages.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "runtime/async/unawaited.h"
#include "runtime/platform_capabilities.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// An icon and a text beside it, top-aligned.
QWidget *step(char32_t glyph, const QString &text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new PbxIcon(glyph, 20, [](const PbxTheme &t) { return t.colors.textMuted; }),
                      0, Qt::AlignTop);
    auto *label = new PbxText(text);
    label->setStyleFn([](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.text); });
    layout->addWidget(label, 1);
    return row;
}

// Shared by tileTone() and showFailure(), so the accessor reports the tone that is drawn.
// Unreachable HTTPS gives a warning, no known failure the muted tone, and every other kind the
// destructive one.
PbxTileTone toneOf(std::optional<PbxLinkFailure> failure)
{
    if (!failure)
        return PbxTileTone::muted;
    return *failure == PbxLinkFailure::httpsUnreachable ? PbxTileTone::warning
                                                        : PbxTileTone::destructive;
}

// Only a changed certificate gets the lock; unreachable HTTPS shares the exclamation mark with the
// remaining kinds, and its tile differs from theirs by tone alone.
char32_t glyphOf(std::optional<PbxLinkFailure> failure)
{
    if (!failure)
        return lucide::wifiOff;
    return *failure == PbxLinkFailure::certificateChanged ? lucide::lock
                                                          : lucide::circleExclamation;
}

} // namespace

OfflineScreen::OfflineScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    QVBoxLayout *page = signInPageLayout(this);
    auto *scrolled = new QWidget;
    m_column = new QVBoxLayout(scrolled);
    m_column->setContentsMargins(24, 48, 24, 24);
    // The stretch gives spare height to the scrolled part. The buttons go into the page layout
    // below it, so they stay in view when the text is long.
    page->addWidget(signInScrollArea(scrolled), 1);

    auto *actions = new QVBoxLayout;
    actions->setContentsMargins(24, 8, 24, 24);
    actions->setSpacing(8);
    m_retry = new PbxButton(PbxButtonKind::filled, l10n.tryAgain());
    m_retry->setMinimumHeightOverride(52);
    m_signOut = new PbxButton(PbxButtonKind::text, l10n.offlineSignOut());
    m_signOut->setMinimumHeightOverride(48);
    actions->addWidget(m_retry);
    actions->addWidget(m_signOut);
    page->addLayout(actions);
    AuthController *auth = container.read(authControllerProvider);
    connect(m_retry, &PbxButton::clicked, this,
            [auth] { unawaited(auth->restore(), ignoreTaskError); });
    connect(m_signOut, &PbxButton::clicked, this,
            [auth] { unawaited(auth->logout(), ignoreTaskError); });

    // A state other than offline counts as no failure, so a failure left in such a state is not
    // shown. The direct call after watch() fills the page from the present state.
    const auto sync = [this](const AuthState &state) {
        showFailure(state.kind == AuthKind::offline ? state.failure : std::nullopt);
    };
    container.watch(this, authControllerProvider, sync);
    sync(auth->state());
}

OfflineScreen::~OfflineScreen() = default;

PbxTileTone OfflineScreen::tileTone() const
{
    return toneOf(m_failure);
}

void OfflineScreen::showFailure(std::optional<PbxLinkFailure> failure)
{
    m_failure = failure;
    // Deleting the old block also takes it out of m_column, so the column holds one block at most.
    // On the first call the pointer is null and the delete does nothing.
    delete m_content;
    m_content = new QWidget;
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const DeviceCopy copy(l10n, m_container.read(platformCapabilitiesProvider).isDesktop());
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(new PbxIconTile(glyphOf(m_failure), 56, toneOf(m_failure)), 0, Qt::AlignLeft);

    QString title;
    QString body;
    if (!m_failure) {
        title = l10n.offlineTitle();
        body = copy.offlineBody();
    } else if (*m_failure == PbxLinkFailure::httpsUnreachable) {
        title = l10n.offlineHttpsTitle();
        body = copy.linkHttpsBody();
    } else if (*m_failure == PbxLinkFailure::certificateChanged) {
        title = l10n.offlineCertificateTitle();
        body = copy.linkCertificateChangedBody();
    } else {
        // The remaining kinds share one title, and the failure's own message tells them apart;
        // they get no advice row below.
        title = l10n.offlineInsecureTitle();
        body = pbxLinkMessage(l10n, *m_failure);
    }
    column->addWidget(new PbxScreenIntro(title, body));

    // Comparing the optional itself is false when it is empty, so these tests need no check before
    // them.
    if (m_failure == PbxLinkFailure::httpsUnreachable) {
        auto *card = new PbxBox([](const PbxTheme &t) { return t.colors.surface; }, 14);
        card->setBorder([](const PbxTheme &t) { return t.colors.border; });
        auto *steps = new QVBoxLayout(card);
        steps->setContentsMargins(16, 14, 16, 14);
        steps->setSpacing(10);
        auto *heading = new PbxText(l10n.offlineWhatYouCanDo());
        heading->setStyleFn(
            [](const PbxTheme &t) { return t.text.titleSmall.withColor(t.colors.text); });
        steps->addWidget(heading);
        steps->addWidget(step(lucide::clock, l10n.offlineStepWait()));
        steps->addWidget(step(lucide::circleHelp, l10n.offlineStepAskAdmin()));
        column->addWidget(card);
    } else if (m_failure == PbxLinkFailure::certificateChanged) {
        column->addWidget(step(lucide::circleHelp, copy.linkCertificateAskAdmin()));
    } else if (!m_failure) {
        column->addWidget(step(lucide::info, l10n.offlineWifiHint()));
    }
    column->addStretch(1);
    m_column->addWidget(m_content);
}

} // namespace halvestra
