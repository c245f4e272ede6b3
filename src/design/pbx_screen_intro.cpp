/*
 * Stacks a heading and a lead text in a column without outer margins. Both texts get their style
 * as a function of the theme instead of a fixed value.
 */
#include "design/pbx_screen_intro.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvestra {

PbxScreenIntro::PbxScreenIntro(const QString &title, const QString &lead, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Layout spacing is off so that the explicit 8 below is the whole gap.
    column->setSpacing(0);
    auto *titleView = new PbxText(title);
    titleView->setStyleFn([](const PbxTheme &t) { return t.text.headlineMedium; });
    titleView->setHeading(true);
    auto *leadView = new PbxText(lead);
    leadView->setStyleFn([](const PbxTheme &t) { return t.text.lead(); });
    column->addWidget(titleView);
    column->addSpacing(8);
    column->addWidget(leadView);
}

} // namespace halvestra
