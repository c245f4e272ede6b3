/*
 * Builds the shortcut table as widgets, one column for each group, each with a heading and the
 * entries of desktopShortcuts that belong to it. The table's order is kept inside a column, while
 * kGroups sets the order of the columns. The `wide` flag is fixed at construction and picks the
 * layout, so changing the form means building a new list.
 */
#include "app/desktop/desktop_shortcut_list.h"

#include "app/desktop/desktop_shortcuts.h"
#include "design/desktop_key_cap.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QBoxLayout>
#include <QPainter>

namespace halvestra {

namespace {

// A group that is not named here gets no column, and its rows then appear nowhere in the list.
constexpr DesktopShortcutGroup kGroups[] = {
    DesktopShortcutGroup::general, DesktopShortcutGroup::calls, DesktopShortcutGroup::chat};

QWidget *groupColumn(const AppLocalizations &l10n, DesktopShortcutGroup group, bool isMac,
                     bool wide, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *rows = new QVBoxLayout(column);
    // Stacked groups are set apart by this top margin, since the outer layout's spacing is 0 in
    // that form. Side by side it is 0, so the headings start at the top edge.
    rows->setContentsMargins(0, wide ? 0 : 16, 0, 0);
    rows->setSpacing(0);
    auto *heading = new PbxText(desktopShortcutGroupLabel(l10n, group), column);
    heading->setStyleFn([](const PbxTheme &t) {
        return t.text.labelMedium.withWeight(600).withColor(t.colors.textMuted);
    });
    heading->setHeading(true);
    rows->addWidget(heading);
    rows->addSpacing(8);
    for (const DesktopShortcut &shortcut : desktopShortcuts) {
        if (shortcut.group == group)
            rows->addWidget(
                new DesktopShortcutRow(shortcut.text(l10n), shortcut.keys(isMac), column));
    }
    // Takes up the spare height. The groups have 8, 5 and 2 rows, so without it the shorter
    // columns would spread theirs out when side by side.
    rows->addStretch(1);
    return column;
}

} // namespace

DesktopShortcutList::DesktopShortcutList(const AppLocalizations &l10n, bool isMac, bool wide,
                                         QWidget *parent)
    : QWidget(parent)
    , m_wide(wide)
{
    setObjectName(QStringLiteral("shortcut-list"));
    QBoxLayout *layout = wide ? static_cast<QBoxLayout *>(new QHBoxLayout(this))
                              : static_cast<QBoxLayout *>(new QVBoxLayout(this));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(wide ? 32 : 0);
    for (DesktopShortcutGroup group : kGroups)
        layout->addWidget(groupColumn(l10n, group, isMac, wide, this), 1);
}

DesktopShortcutRow::DesktopShortcutRow(const QString &label, const QStringList &caps,
                                       QWidget *parent)
    : QWidget(parent)
    , m_caps(caps)
{
    setMinimumHeight(40);
    auto *row = new QHBoxLayout(this);
    // The one pixel at the top is kept free for the line that paintEvent draws.
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(4);
    auto *text = new PbxText(label, this);
    text->setStyleFn([](const PbxTheme &t) { return t.text.bodyMedium; });
    text->setMaxLines(1);
    row->addWidget(text, 1, Qt::AlignVCenter);
    // The label and the caps are hidden from assistive technology because the row carries the
    // whole text itself, as in "Mute: Ctrl Shift M"; otherwise it would be announced twice.
    setPbxAccessibleRole(text, PbxAccessibleRole::hidden);
    for (const QString &cap : caps) {
        auto *keyCap = new DesktopKeyCap(cap, this);
        setPbxAccessibleRole(keyCap, PbxAccessibleRole::hidden);
        row->addWidget(keyCap, 0, Qt::AlignVCenter);
    }
    setPbxAccessibleRole(this, PbxAccessibleRole::container);
    setAccessibleName(label + QStringLiteral(": ") + caps.join(u' '));
}

void DesktopShortcutRow::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(QRect(0, 0, width(), 1), pbxColorsOf(this).border);
}

} // namespace halvestra
