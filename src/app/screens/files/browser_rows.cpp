/*
 * Builds the two kinds of picker rows as buttons whose content is made of child widgets. Both
 * constructors pass through setUpRow(), which gives the label and the tap action, then fill a
 * horizontal layout and finally hide the children from assistive technology. The paint methods
 * draw just what lies behind the children: the selection fill and the focus ring.
 */
#include "app/screens/files/browser_rows.h"

#include "app/screens/files/file_kinds.h"
#include "app/screens/files/file_sentences.h"
#include "app/screens/files/node_icon.h"
#include "design/name_and_number.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_icon_tile.h"
#include "design/pbx_selection_mark.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QAccessibleActionInterface>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// The label goes to the button setup, while the button's own text is emptied because child widgets
// show the title.
void setUpRow(QAbstractButton *row, const QString &label, int minHeight,
              std::function<void()> onTap)
{
    setUpPbxPaintedButton(row, label);
    row->setText(QString());
    row->setMinimumHeight(minHeight);
    // The accessible press goes through click(), so it takes the same path as a pointer press,
    // including the toggling of a checkable row.
    setPbxAccessibleAction(row, QAccessibleActionInterface::pressAction(), [row] { row->click(); });
    QObject::connect(row, &QAbstractButton::clicked, row, [onTap] { onTap(); });
}

PbxIcon *chevron()
{
    return new PbxIcon(lucide::chevronRight, 18,
                       [](const PbxTheme &t) { return t.colors.textMuted; });
}

// Searches all levels below the row, but finds just the widgets already parented to it. It must
// therefore run last in a constructor; a child added later would be announced separately from the
// row.
void hideChildren(QWidget *row)
{
    for (QWidget *child : row->findChildren<QWidget *>())
        setPbxAccessibleRole(child, PbxAccessibleRole::hidden);
}

void paintFocus(QPainter &painter, QWidget *row)
{
    if (!row->hasFocus())
        return;
    painter.setPen(QPen(pbxColorsOf(row).focus, 2));
    painter.setBrush(Qt::NoBrush);
    // A pen of width 2 reaches 1 to either side of its path, so the inset of 2 keeps the ring
    // inside the row.
    painter.drawRoundedRect(QRectF(row->rect()).adjusted(2, 2, -2, -2), 8, 8);
}

} // namespace

BrowserRow::BrowserRow(char32_t glyph, const QString &title, const std::optional<QString> &subtitle,
                       std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("browser-row"));
    setUpRow(this, title, 56, std::move(onTap));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(12);
    row->addWidget(new PbxIconTile(glyph, 36, PbxTileTone::muted, this));
    row->addWidget(new NameAndNumber(title, subtitle, {}, this), 1);
    row->addWidget(chevron());
    hideChildren(this);
}

void BrowserRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFocus(painter, this);
}

// selected has three states: none gives a chevron and a plain button, false an empty mark and true
// a ticked one. The fill and the name's colour follow the value given here, not the button's later
// checked state.
FileRow::FileRow(ProviderContainer &container, const AppLocalizations &l10n, const FileNode &node,
                 std::optional<bool> selected, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_selected(selected.value_or(false))
{
    setObjectName(QStringLiteral("file-row"));
    const bool folder = node.kind == NodeKind::folder;
    const QString details = nodeDetails(l10n, node);
    setUpRow(this,
             QStringList{folder ? l10n.filesFolder() : l10n.filesFile(), node.name, details}.join(
                 QStringLiteral(", ")),
             60, std::move(onTap));
    if (selected) {
        // Qt ignores setChecked() on a button that is not checkable, so this comes first.
        setCheckable(true);
        setChecked(*selected);
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    row->addWidget(new NodeIcon(container, node.id, fileIconFor(node.mime, folder),
                                node.hasThumbnail, 44, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Copied so that the style function needs no pointer to the row when it is called with a
    // theme.
    const bool ticked = m_selected;
    auto *name = newPbxText(node.name, [ticked](const PbxTheme &t) {
        return t.text.bodyLarge.withColor(ticked ? t.colors.onPrimarySoft : t.colors.text);
    });
    name->setMaxLines(1);
    texts->addWidget(name);
    auto *line = newPbxText(
        details, [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    line->setMaxLines(1);
    texts->addWidget(line);
    // The two texts were made without a parent; adding their layout to the row's layout gives them
    // one, which hideChildren() relies on.
    row->addLayout(texts, 1);
    if (selected)
        row->addWidget(new PbxSelectionMark(*selected, true, this));
    else
        row->addWidget(chevron());
    hideChildren(this);
}

void FileRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill comes before the ring, which it would otherwise cover.
    if (m_selected)
        painter.fillRect(rect(), pbxColorsOf(this).primarySoft);
    paintFocus(painter, this);
}

} // namespace halvestra
