/*
 * Lays out an icon beside a text that takes the remaining width, both held to the top so the icon
 * stays at the first line when the text wraps.
 */
#include "design/pbx_fact_line.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_icon.h"
#include "design/pbx_list_row.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace halvestra {

PbxFactLine::PbxFactLine(char32_t icon, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 18);
    row->setSpacing(12);
    auto *iconColumn = new QVBoxLayout;
    // The top margin of 1 lowers the 20 high icon within the first text line, which is 21 high.
    iconColumn->setContentsMargins(0, 1, 0, 0);
    iconColumn->addWidget(new PbxIcon(icon, 20, [](const PbxTheme &t) { return t.colors.text; }));
    // The stretch takes up the spare height below the icon when the text is taller.
    iconColumn->addStretch();
    row->addLayout(iconColumn);
    auto *view = new PbxText(text);
    view->setStyleFn([](const PbxTheme &t) {
        return t.text.bodyMedium.withLineHeight(21).withColor(t.colors.textMuted);
    });
    row->addWidget(view, 1, Qt::AlignTop);
}

} // namespace halvestra
