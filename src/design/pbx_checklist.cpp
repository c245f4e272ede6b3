/*
 * Builds a card with a heading and numbered steps, all in the constructor. The card box is laid
 * into the widget first, and the title and one row per item are then added to its column from top
 * to bottom. An empty list leaves just the title.
 */
#include "design/pbx_checklist.h"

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

PbxChecklist::PbxChecklist(const QString &title, const QStringList &items, bool large,
                           QWidget *parent)
    : QWidget(parent)
{
    PbxBox *box = newPbxCard();
    QVBoxLayout *column = fillWithColumn(this, box);
    column->setContentsMargins(16, 16, 16, 16);
    auto *titleView = new PbxText(title);
    titleView->setStyleFn([](const PbxTheme &t) { return t.text.titleSmall.resized(15, 20); });
    titleView->setHeading(true);
    column->addWidget(titleView);
    for (int i = 0; i < items.size(); ++i) {
        // Spacing is added ahead of each item, the first included, so title and steps are set
        // apart by the same 14 or 12.
        column->addSpacing(large ? 14 : 12);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        const int disc = large ? 24 : 22;
        auto *number = new PbxBox([](const PbxTheme &t) { return t.colors.muted; }, disc / 2.0);
        number->setFixedSize(disc, disc);
        auto *numberLayout = new QVBoxLayout(number);
        numberLayout->setContentsMargins(0, 0, 0, 0);
        // Numbers are shown from 1 while the list counts from 0.
        auto *digits = new PbxText(QString::number(i + 1));
        digits->setStyleFn([large](const PbxTheme &t) {
            PbxTextStyle s = t.text.labelSmall.withWeight(600).withColor(t.colors.text);
            return large ? s.resized(13, 16) : s;
        });
        digits->setAlignment(Qt::AlignCenter);
        numberLayout->addWidget(digits);
        row->addWidget(number, 0, Qt::AlignTop);
        auto *text = new PbxText(items[i]);
        // The flag is captured by value because the style function is kept by the text view after
        // the constructor returns.
        text->setStyleFn([large](const PbxTheme &t) {
            return large ? t.text.bodyLarge.resized(15, 22)
                         : t.text.bodyMedium.withLineHeight(14 * 1.5);
        });
        row->addWidget(text, 1);
        // The row layout has no parent until this call, which also gives its widgets their parent.
        column->addLayout(row);
    }
}

} // namespace halvestra
