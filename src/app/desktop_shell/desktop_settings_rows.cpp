/*
 * Assembles the pieces of a settings page: rows go into a card, and a card goes under a heading to
 * form a group. The free functions return widgets without a parent, and each outer piece adopts
 * what it is handed, so the caller has to place only the outermost one. Styles and colours are
 * passed as functions of the theme instead of fixed values. The switch row shares the plain row's
 * layout and reports taps through its callback, while its own value stays as constructed.
 */
#include "app/desktop_shell/desktop_settings_rows.h"

#include "design/pbx_box.h"
#include "design/pbx_icon.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_switch.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// Installs the layout on the row itself, so it may run only once for a widget: Qt refuses a second
// layout on a widget that has one.
void fillRow(QWidget *row, const QString &title, const QString &body, QWidget *trailing)
{
    row->setMinimumHeight(32);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new PbxText(title, row);
    heading->setStyleFn([](const PbxTheme &t) { return t.text.labelLarge; });
    texts->addWidget(heading);
    if (!body.isEmpty()) {
        auto *small = new PbxText(body, row);
        small->setStyleFn(
            [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
        texts->addWidget(small);
    }
    line->addLayout(texts, 1);
    // A control taller than the texts keeps them centred beside it.
    texts->setAlignment(Qt::AlignVCenter);
    // The control may come without a parent, as the switch of SettingsSwitchRow does; from here
    // the row owns it.
    if (trailing) {
        trailing->setParent(row);
        line->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

} // namespace

QWidget *settingsRow(const QString &title, const QString &body, QWidget *trailing)
{
    auto *row = new QWidget;
    fillRow(row, title, body, trailing);
    return row;
}

SettingsSwitchRow::SettingsSwitchRow(const QString &title, const QString &body, bool value,
                                     std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_onChanged(std::move(onChanged))
    , m_switch(new PbxSwitch(value))
{
    // The switch drawn at 0.8 of its size.
    m_switch->setFixedSize(35, 21);
    m_switch->setAccessibleName(title);
    fillRow(this, title, body, m_switch);
    // An empty callback converts to false. Disabling the row disables the switch too, as its
    // child.
    setEnabled(bool(m_onChanged));
    // A click is a request, not a change: with m_value false the switch is put back to off and the
    // callback gets true. As m_value is never reassigned, the new state shows once the owner
    // builds a new row.
    connect(m_switch, &PbxSwitch::clicked, this, [this] {
        // The switch shows the value it is given, not its own toggling.
        m_switch->setChecked(m_value);
        if (m_onChanged)
            m_onChanged(!m_value);
    });
    setCursor(m_onChanged ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The widget that was pressed also gets the release, even when the pointer has moved off it, so
// the rect test lets the user drag away to cancel.
void SettingsSwitchRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onChanged)
        m_onChanged(!m_value);
}

QWidget *settingsRowsCard(const QList<QWidget *> &rows)
{
    auto *card = new PbxBox([](const PbxTheme &t) { return t.colors.surface; }, 12);
    card->setBorder([](const PbxTheme &t) { return t.colors.border; });
    card->setClipsChildren(true);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    // The divider goes before each row but the first: three rows get two dividers, a single row
    // none.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            column->addWidget(new PbxRowDivider(0, card));
        rows.at(i)->setParent(card);
        column->addWidget(rows.at(i));
    }
    // Without rows the column is only its margins, 2 in height; the minimum keeps a strip of the
    // card visible.
    if (rows.isEmpty())
        card->setMinimumHeight(8);
    return card;
}

QWidget *settingsGroup(const QString &title, const QList<QWidget *> &rows)
{
    auto *group = new QWidget;
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(8);
    auto *heading = new PbxText(title, group);
    heading->setStyleFn([](const PbxTheme &t) { return t.text.titleSmall; });
    heading->setHeading(true);
    column->addWidget(heading);
    QWidget *card = settingsRowsCard(rows);
    card->setParent(group);
    column->addWidget(card);
    return group;
}

QWidget *settingsNote(const QString &text)
{
    auto *note = new QWidget;
    auto *line = new QHBoxLayout(note);
    line->setContentsMargins(0, 12, 0, 0);
    line->setSpacing(8);
    // Top alignment keeps the icon beside the first line when the text takes several.
    line->addWidget(
        new PbxIcon(
            lucide::info, 14, [](const PbxTheme &t) { return t.colors.textMuted; }, note),
        0, Qt::AlignTop);
    auto *words = new PbxText(text, note);
    words->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    line->addWidget(words, 1);
    return note;
}

} // namespace halvestra
