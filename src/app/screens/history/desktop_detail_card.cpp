/*
 * Puts a heading over an empty inner layout, which callers fill through content(). The inner
 * layout has no spacing, so callers add their own gaps, while the outer column keeps 12 px between
 * the heading and the content.
 */
#include "app/screens/history/desktop_detail_card.h"

#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QVBoxLayout>

namespace halvestra {

DesktopDetailCard::DesktopDetailCard(const QString &title, QWidget *parent)
    : PbxBox([](const PbxTheme &t) { return t.colors.surface; }, 16, parent)
{
    setBorder([](const PbxTheme &t) { return t.colors.border; });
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

} // namespace halvestra
