#include "app/screens/history/desktop_detail_card.h"

#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace halvestra {

DesktopDetailCard::DesktopDetailCard(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(12);
    auto *heading = new PbxText(title, this);
    heading->setHeading(true);
    heading->setStyleFn([](const PbxTheme &t) { return t.text.titleSmall.withWeight(600); });
    column->addWidget(heading);
    m_content = new QVBoxLayout;
    m_content->setSpacing(0);
    column->addLayout(m_content);
}

void DesktopDetailCard::paintEvent(QPaintEvent *)
{
    const PbxColors &c = pbxColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(shape, c.surface);
    painter.setPen(QPen(c.border, 1));
    painter.drawPath(shape);
}

} // namespace halvestra
