/*
 * Builds the phone's start page in a single pass: a strip and a headline on the brand colour, and
 * below them a rounded panel whose contents scroll. The constructor does nearly all the work. The
 * two main buttons only ask the route requests for the next page, so no sign-in logic runs here.
 * The session-ended notice is asked for its state, which this class never sets. The page paints
 * its own background, and both the upper texts and the panel's rounded corners rely on that
 * colour.
 */
#include "app/screens/connect/connect_screen.h"

#include "app/screens/connect/sign_in_page_parts.h"
#include "design/language_menu.h"
#include "design/notice.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_logo.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

ConnectScreen::ConnectScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    QVBoxLayout *page = signInPageLayout(this);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(20, 16, 12, 0);
    top->addWidget(new PbxLogo(18), 0, Qt::AlignVCenter);
    top->addStretch(1);
    top->addWidget(new LanguageMenu(container.read(localeControllerProvider), true));
    page->addLayout(top);

    auto *intro = new QVBoxLayout;
    intro->setContentsMargins(20, 32, 20, 28);
    intro->setSpacing(8);
    auto *headline = new PbxText(l10n.connectHeadline());
    headline->setAccessibleDescription(QStringLiteral("heading"));
    // The style is a function of the theme, so the colour comes from the theme passed in and is
    // not fixed here.
    headline->setStyleFn(
        [](const PbxTheme &t) { return t.text.headlineMedium.withColor(t.colors.onBrand); });
    auto *tagline = new PbxText(l10n.connectTagline());
    tagline->setMaximumWidth(300);
    tagline->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodyLarge.withColor(t.colors.onBrandMuted); });
    intro->addWidget(headline);
    intro->addWidget(tagline);
    page->addLayout(intro);

    auto *panel = new PbxBox([](const PbxTheme &t) { return t.colors.background; }, 28);
    // With only the top corners rounded, the brand colour from paintEvent() shows at those two
    // corners, while the bottom corners stay square.
    panel->setTopCornersOnly(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // These margins belong to the scrolled content and move with it, which is why the panel's own
    // layout further down has none.
    column->setContentsMargins(20, 28, 20, 24);
    column->setSpacing(12);
    auto *title = new PbxText(l10n.connectTitle());
    title->setStyleFn(
        [](const PbxTheme &t) { return t.text.headlineSmall.withColor(t.colors.text); });
    auto *lead = new PbxText(l10n.connectLead());
    lead->setStyleFn([](const PbxTheme &t) { return t.text.lead(); });
    column->addWidget(title);
    column->addWidget(lead);
    m_sessionEnded = makeSessionEndedNotice(container, this, false);
    // Added whatever its state, because a hidden widget takes no room in a Qt layout.
    column->addWidget(m_sessionEnded);
    column->addSpacing(8);
    m_scan = new PbxButton(PbxButtonKind::filled, l10n.connectScanQr());
    m_scan->setGlyph(lucide::search);
    m_scan->setMinimumHeightOverride(52);
    m_address = new PbxButton(PbxButtonKind::outlined, l10n.connectEnterAddress());
    m_address->setMinimumHeightOverride(52);
    column->addWidget(m_scan);
    column->addWidget(m_address);
    column->addSpacing(8);
    column->addWidget(new PbxRowDivider(0));
    auto *help = new QHBoxLayout;
    help->setSpacing(12);
    help->addWidget(
        new PbxIcon(lucide::circleHelp, 20, [](const PbxTheme &t) { return t.colors.textMuted; }),
        0, Qt::AlignTop);
    auto *helpTexts = new QVBoxLayout;
    helpTexts->setSpacing(4);
    auto *helpTitle = new PbxText(l10n.connectWhereQr());
    helpTitle->setStyleFn(
        [](const PbxTheme &t) { return t.text.titleSmall.withColor(t.colors.text); });
    auto *helpBody = new PbxText(l10n.connectWhereQrBody());
    helpBody->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    helpTexts->addWidget(helpTitle);
    helpTexts->addWidget(helpBody);
    help->addLayout(helpTexts, 1);
    column->addLayout(help);
    column->addStretch(1);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(signInScrollArea(content));
    // The stretch of 1 gives the panel the height that the rows above leave over.
    page->addWidget(panel, 1);

    // The route requests are looked up at the click through the stored reference, so the container
    // must outlive this page.
    connect(m_scan, &PbxButton::clicked, this,
            [this] { m_container.read(routeRequestsProvider)->push(Routes::connectScan()); });
    connect(m_address, &PbxButton::clicked, this,
            [this] { m_container.read(routeRequestsProvider)->push(Routes::connectAddress()); });
}

Notice *ConnectScreen::sessionEndedNotice() const
{
    // isHidden() speaks of the notice itself. isVisible() would also be false while the whole page
    // is not on screen yet, and the notice would then seem to be missing.
    return m_sessionEnded->isHidden() ? nullptr : m_sessionEnded;
}

void ConnectScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), pbxColorsOf(this).brand);
}

} // namespace halvestra
