/*
 * Fills the page with skeleton rows over the theme's background; the name and location are only
 * stored and never drawn.
 */
#include "app/pages/placeholder_page.h"

#include "design/pbx_theme.h"
#include "design/skeleton_rows.h"

#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

PlaceholderPage::PlaceholderPage(const QString &name, const QString &location, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_location(location)
{
    setObjectName(QStringLiteral("placeholder-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SkeletonRows(8, false, false, true, this));
    // Takes the spare height, so the rows stay at the top.
    layout->addStretch();
}

void PlaceholderPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Looked up on each paint, so a new theme shows with the next repaint.
    painter.fillRect(rect(), pbxColorsOf(this).background);
}

} // namespace halvestra
