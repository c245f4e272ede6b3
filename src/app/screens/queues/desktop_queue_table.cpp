/*
 * Builds a card out of stacked lines, a heading line and one line per row, and passes the same
 * weights to every line so the columns stay aligned. The cells are made by the caller and handed
 * over: each line becomes the parent of its cells, so a cell widget can serve in one place only.
 * The lines and the row count are fixed at construction.
 */
#include "app/screens/queues/desktop_queue_table.h"

#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// One line of the table; a data line draws its rule above.
class TableLine : public QWidget
{
public:
    TableLine(const QList<QWidget *> &cells, const QList<int> &weights, bool rule, int minHeight,
              QWidget *parent)
        : QWidget(parent)
        , m_rule(rule)
    {
        setMinimumHeight(minHeight);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(12);
        for (int i = 0; i < cells.size(); ++i) {
            QWidget *cell = cells.at(i);
            cell->setParent(this);
            // The weights alone share out the width.
            QSizePolicy policy = cell->sizePolicy();
            policy.setHorizontalPolicy(QSizePolicy::Ignored);
            cell->setSizePolicy(policy);
            // A column without a weight counts as 1. Weights 3, 3, 3, 2 over 440 px left for the
            // cells give 120, 120, 120 and 80 px.
            row->addWidget(cell, weights.value(i, 1), Qt::AlignVCenter);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_rule)
            QPainter(this).fillRect(QRect(0, 0, width(), 1), pbxColorsOf(this).border);
    }

private:
    bool m_rule;
};

} // namespace

DesktopQueueTable::DesktopQueueTable(const QStringList &titles, const QList<int> &weights,
                                     const QList<QList<QWidget *>> &rows, QWidget *parent)
    : PbxBox([](const PbxTheme &t) { return t.colors.surface; }, 16, parent)
    , m_rowCount(int(rows.size()))
{
    setBorder([](const PbxTheme &t) { return t.colors.border; });
    auto *column = new QVBoxLayout(this);
    // One pixel on each side keeps the lines and their rules off the card's border.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    QList<QWidget *> heads;
    for (const QString &title : titles) {
        auto *head = new PbxText(title);
        head->setMaxLines(1);
        head->setStyleFn([](const PbxTheme &t) {
            return t.text.labelMedium.withWeight(600).withColor(t.colors.textMuted);
        });
        heads.append(head);
    }
    column->addWidget(new TableLine(heads, weights, false, 36, this));
    for (const QList<QWidget *> &cells : rows)
        column->addWidget(new TableLine(cells, weights, true, 48, this));
}

} // namespace halvestra
