/*
 * Builds a static banner: a rounded box holding an icon, a wrapping paragraph and, below the text,
 * an optional action widget. All of it is assembled in the constructor. Colours and text spans are
 * handed over as functions of the theme, and these capture their values by copy because they are
 * used after the constructor has returned.
 */
#include "design/pbx_info_banner.h"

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

PbxInfoBanner::PbxInfoBanner(const QString &title, const QString &body, char32_t icon,
                             QWidget *action, bool warning, QWidget *parent)
    : QWidget(parent)
    , m_box(new PbxBox(
          [warning](const PbxTheme &t) { return warning ? t.colors.warningSoft : t.colors.muted; },
          12))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_box);
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *glyph = new PbxIcon(icon, 18, [warning](const PbxTheme &t) {
        return warning ? t.colors.warning : t.colors.textMuted;
    });
    // The stretch below pins the icon to the top, so it stays beside the first line when the text
    // wraps; the top margin of 1 lowers it slightly.
    auto *iconHolder = new QVBoxLayout;
    iconHolder->setContentsMargins(0, 1, 0, 0);
    iconHolder->addWidget(glyph);
    iconHolder->addStretch();
    row->addLayout(iconHolder);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *text = new PbxText;
    text->setStyleFn([](const PbxTheme &t) { return t.text.bodyMedium; });
    // Title and body wrap as one paragraph; the body's muted colour follows the theme.
    // A banner of a body alone starts with the body, not with the space after a title.
    const QString gap = title.isEmpty() ? QString() : QStringLiteral(" ");
    text->setSpansFn([title, body, gap](const PbxTheme &t) {
        QList<PbxTextSpan> spans{PbxTextSpan{title, 600, {}}};
        if (!body.isEmpty())
            spans.append(PbxTextSpan{gap + body, {}, t.colors.textMuted});
        return spans;
    });
    column->addWidget(text);
    // The layout makes the action a child of the box, so it is destroyed with the banner. Left
    // alignment keeps it from stretching across the column.
    if (action) {
        column->addSpacing(4);
        column->addWidget(action, 0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);
    // Uses the same gap as the painted text, so the name never starts with a space.
    setAccessibleName(body.isEmpty() ? title : title + gap + body);
    setPbxAccessibleRole(this, PbxAccessibleRole::container);
}

} // namespace halvestra
