/*
 * Assembles a card from an icon tile, a title, an optional body and an optional row of action
 * widgets handed in by the caller. Everything is built once in the constructor, so a changed text
 * or action needs a new banner.
 */
#include "design/pbx_decision_banner.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_icon_tile.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace halvestra {

PbxDecisionBanner::PbxDecisionBanner(const QString &title, const QString &body, char32_t icon,
                                     PbxTileTone tone, QList<QWidget *> actions, bool compact,
                                     QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *column = fillWithColumn(this, newPbxCard());
    column->setContentsMargins(16, compact ? 14 : 16, 16, 16);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new PbxIconTile(icon, 40, tone), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *titleView = new PbxText(title);
    titleView->setStyleFn([](const PbxTheme &t) { return t.text.titleSmall.resized(15, 20); });
    texts->addWidget(titleView);
    if (!body.isEmpty()) {
        texts->addSpacing(2);
        auto *bodyView = new PbxText(body);
        bodyView->setStyleFn(
            [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
        texts->addWidget(bodyView);
    }
    head->addLayout(texts, 1);
    column->addLayout(head);
    if (!actions.isEmpty()) {
        column->addSpacing(compact ? 12 : 14);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        for (QWidget *action : actions) {
            // Ignored drops the button's own width hint, so the equal stretch of 1 alone divides
            // the row and a long label gets no more room than a short one. The vertical policy is
            // kept.
            action->setSizePolicy(QSizePolicy::Ignored, action->sizePolicy().verticalPolicy());
            row->addWidget(action, 1);
        }
        column->addLayout(row);
    }
    // Title and body are joined into one accessible name; without a body the separator is left out
    // too.
    setAccessibleName(body.isEmpty() ? title : title + QStringLiteral(", ") + body);
    setPbxAccessibleRole(this, PbxAccessibleRole::container);
}

} // namespace halvestra
