/*
 * Turns a list of facts into rows inside a card, with the label on the left and the value
 * right-aligned in the remaining width. Everything is built once in the constructor, and the facts
 * are copied into views, so later changes to the list have no effect. The text sizes come from the
 * caller, except for technical values, which have a fixed size.
 */
#include "design/pbx_facts_card.h"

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

namespace {

// A divider inset on both sides.
class InsetDivider : public QWidget
{
public:
    explicit InsetDivider(int inset)
        : m_inset(inset)
    {
        setFixedHeight(1);
        setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The line starts at the inset and loses it on both sides: a width of 300 with an inset of
        // 15 paints 270 from x = 15. Below twice the inset the width is held at 0 and nothing is
        // painted.
        painter.fillRect(QRect(m_inset, 0, std::max(0, width() - 2 * m_inset), 1),
                         pbxColorsOf(this).border);
    }

private:
    int m_inset;
};

} // namespace

PbxFactsCard::PbxFactsCard(const QList<PbxFact> &facts, int minRowHeight, qreal labelSize,
                           qreal valueSize, QWidget *parent)
    : QWidget(parent)
{
    PbxBox *box = newPbxCard();
    QVBoxLayout *column = fillWithColumn(this, box);
    // A margin of 1 keeps the rows and dividers off the card's border.
    column->setContentsMargins(1, 1, 1, 1);
    for (int i = 0; i < facts.size(); ++i) {
        const PbxFact &fact = facts[i];
        // Dividers go before every row but the first, so three facts give two dividers, and an
        // empty list gives none.
        if (i > 0) {
            // The inset equals the rows' side margin of 15, so the divider starts and ends in line
            // with the text.
            column->addWidget(new InsetDivider(15));
            ++m_dividers;
        }
        auto *row = new QWidget;
        row->setMinimumHeight(minRowHeight);
        // The row carries label and value as one name, in the form "label: value".
        row->setAccessibleName(fact.label + QStringLiteral(": ") + fact.value);
        setPbxAccessibleRole(row, PbxAccessibleRole::container);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(15, 12, 15, 12);
        line->setSpacing(12);
        auto *label = new PbxText(fact.label);
        label->setStyleFn([labelSize](const PbxTheme &t) {
            // The theme's height is multiplied by the label size, so it acts as a ratio here and
            // the line grows with the text.
            return t.text.bodyMedium.resized(labelSize, t.text.bodyMedium.height * labelSize)
                .withColor(t.colors.textMuted);
        });
        auto *value = new PbxText(fact.value);
        // Copied out of the fact because the style function can outlive this constructor and the
        // caller's list.
        const bool technical = fact.technical;
        value->setStyleFn([technical, valueSize](const PbxTheme &t) {
            if (technical)
                return t.text.technical().resized(15, 22).withWeight(500);
            return t.text.titleSmall.resized(valueSize, valueLineHeight(valueSize)).withWeight(600);
        });
        value->setAlignment(Qt::AlignRight);
        line->addWidget(label, 0, Qt::AlignVCenter);
        line->addWidget(value, 1, Qt::AlignVCenter);
        column->addWidget(row);
    }
}

} // namespace halvestra
