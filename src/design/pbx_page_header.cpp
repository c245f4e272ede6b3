/*
 * Lays out a page's title beside its actions, with an optional banner below. Adding them to the
 * layouts makes the title, the actions and the banner descendants of the header, which then
 * deletes them with itself.
 */
#include "design/pbx_page_header.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvestra {

PbxPageHeader::PbxPageHeader(const QString &title, QList<QWidget *> actions, QWidget *banner,
                             QWidget *parent)
    : QWidget(parent)
    , m_title(new PbxText(title))
    , m_row(new QWidget)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 12, 0);
    column->setSpacing(0);
    m_title->setStyleFn([](const PbxTheme &t) { return t.text.headlineMedium; });
    m_title->setMaxLines(1);
    m_title->setHeading(true);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretch gives the title the width that the actions leave over, which pushes them to the
    // right end.
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    for (QWidget *action : actions)
        row->addWidget(action, 0, Qt::AlignVCenter);
    if (!actions.isEmpty())
        m_row->setMinimumHeight(44);
    column->addWidget(m_row);
    if (banner) {
        column->addSpacing(4);
        // The extra 8 on the right adds to the column's 12, so the banner is inset by 20 on both
        // sides.
        auto *holder = new QHBoxLayout;
        holder->setContentsMargins(0, 0, 8, 0);
        holder->addWidget(banner);
        column->addLayout(holder);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

} // namespace halvestra
