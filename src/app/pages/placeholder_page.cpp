#include "app/pages/placeholder_page.h"

#include "design/pbx_text.h"
#include "design/pbx_theme.h"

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
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addStretch();
    auto *title = new PbxText(name, this);
    title->setStyleFn([](const PbxTheme &t) { return t.text.titleLarge; });
    title->setHeading(true);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto *where = new PbxText(location, this);
    where->setStyleFn([](const PbxTheme &t) { return t.text.technical(); });
    where->setAlignment(Qt::AlignHCenter);
    layout->addWidget(where);
    layout->addStretch();
}

void PlaceholderPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), pbxColorsOf(this).background);
}

} // namespace halvestra
