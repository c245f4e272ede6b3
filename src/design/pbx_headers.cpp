/*
 * Builds the header views out of text views and layouts: a page title with actions and an optional
 * banner, an intro of title and lead, and a section label with an optional trailing view. Views
 * passed in by the caller are reparented by the layouts they are added to. Colours and fonts are
 * given as functions of the theme rather than as fixed values.
 */
#include "design/pbx_headers.h"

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
    // The title stays on one line however long it is, so it can't push the row higher.
    m_title->setMaxLines(1);
    m_title->setHeading(true);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Only the title has a stretch factor, so it takes the spare width and the actions stay at the
    // right edge in list order.
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    for (QWidget *action : actions)
        row->addWidget(action, 0, Qt::AlignVCenter);
    // The minimum height of 44 applies only when there are actions; a title alone keeps its
    // natural height.
    if (!actions.isEmpty())
        m_row->setMinimumHeight(44);
    column->addWidget(m_row);
    if (banner) {
        column->addSpacing(4);
        auto *holder = new QHBoxLayout;
        // The extra 8 on the right adds to the column's 12, so the banner has 20 on both sides
        // while the actions reach closer to the edge.
        holder->setContentsMargins(0, 0, 8, 0);
        holder->addWidget(banner);
        column->addLayout(holder);
    }
    // The fixed vertical policy holds the header at its size hint, so spare height goes to the
    // other views of the parent layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

PbxScreenIntro::PbxScreenIntro(const QString &title, const QString &lead, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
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

PbxGroupHeader::PbxGroupHeader(const QString &label, QMargins padding, QWidget *trailing,
                               QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding);
    row->setSpacing(0);
    auto *text = new PbxText(label);
    text->setStyleFn([](const PbxTheme &t) { return t.text.groupHeader(); });
    row->addWidget(text, 1, Qt::AlignBottom);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignBottom);
    setAccessibleName(label);
    setPbxAccessibleRole(this, PbxAccessibleRole::heading);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

} // namespace halvestra
