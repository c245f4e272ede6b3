/*
 * Puts a sign-in page beside a brand panel and decides from the frame's own width whether the
 * panel is shown. Crossing the limit only shows or hides the panel and changes the page's maximum
 * width; the page itself is not made again, so what the user typed stays. applyWidth() makes that
 * decision, once at the end of construction and again on each resize, and it needs both children
 * to exist.
 */
#include "app/screens/connect/desktop_auth_frame.h"

#include "features/desktop/desktop_app_version.h"

#include "design/language_menu.h"
#include "design/pbx_logo.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace halvestra {

namespace {

constexpr int brandWidth = 380;
constexpr int pageMaxWidth = 640;
// Linux keeps the window manager's title bar, so the panel needs no room for window buttons.
constexpr int brandTopInset = 40;

class BrandPanel : public QWidget
{
public:
    BrandPanel(ProviderContainer &container, QWidget *parent)
        : QWidget(parent)
    {
        const AppLocalizations &l10n = AppLocalizations::of(parent);
        setFixedWidth(brandWidth);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(40, brandTopInset, 40, 32);
        column->setSpacing(0);
        column->addWidget(new PbxLogo(18), 0, Qt::AlignLeft);
        column->addSpacing(48);
        auto *headline = new PbxText(l10n.authFrameHeadline());
        headline->setStyleFn(
            [](const PbxTheme &t) { return t.text.headlineMedium.withColor(t.colors.onBrand); });
        headline->setAccessibleDescription(QStringLiteral("heading"));
        column->addWidget(headline);
        column->addSpacing(16);
        auto *body = new PbxText(l10n.authFrameBody());
        body->setStyleFn(
            [](const PbxTheme &t) { return t.text.bodyLarge.withColor(t.colors.onBrandMuted); });
        column->addWidget(body);
        column->addStretch(1);
        auto *bottom = new QHBoxLayout;
        const QString version = container.read(desktopAppVersionProvider);
        // Without a version the line is empty, but it is still added: its stretch keeps the
        // language menu at the right edge.
        auto *versionLine =
            new PbxText(version.isEmpty() ? QString() : l10n.authFrameVersion(version));
        versionLine->setObjectName(QStringLiteral("halvestra-version-line"));
        versionLine->setStyleFn(
            [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.onBrandMuted); });
        bottom->addWidget(versionLine, 1);
        bottom->addWidget(new LanguageMenu(container.read(localeControllerProvider), true));
        column->addLayout(bottom);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), pbxColorsOf(this).brand);
    }
};

} // namespace

// makePage runs in the initialiser list, when the frame can already be a parent but has no layout
// and no brand panel yet.
DesktopAuthFrame::DesktopAuthFrame(ProviderContainer &container,
                                   const std::function<QWidget *(QWidget *parent)> &makePage,
                                   QWidget *parent)
    : QWidget(parent)
    , m_page(makePage(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_brand = new BrandPanel(container, this);
    row->addWidget(m_brand);
    // At most 640 wide against the left edge; the rest of the row stays empty.
    row->addWidget(m_page, 1);
    row->addStretch(0);
    // Settles the state before the first resize event, so that isWide() and the panel agree from
    // the start.
    applyWidth(width());
}

QSize DesktopAuthFrame::minimumSizeHint() const
{
    // Leaves out the 380 of the brand panel; counting it would keep the frame from shrinking to
    // the narrow form.
    return m_page->minimumSizeHint();
}

void DesktopAuthFrame::applyWidth(int width)
{
    // At 759 the page stands alone. At 760 the panel takes 380 and the page the other 380; at 1200
    // the page stops at 640 and 180 stay empty.
    m_wide = width >= wideFrom;
    m_brand->setVisible(m_wide);
    // QWIDGETSIZE_MAX lifts the limit again. If 640 stayed, a frame 700 wide would leave 60 empty
    // beside the page.
    m_page->setMaximumWidth(m_wide ? pageMaxWidth : QWIDGETSIZE_MAX);
}

void DesktopAuthFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

void DesktopAuthFrame::paintEvent(QPaintEvent *)
{
    // Also colours the strip right of the page, which appears once the frame is wider than 380 +
    // 640 = 1020.
    QPainter(this).fillRect(rect(), pbxColorsOf(this).background);
}

} // namespace halvestra
