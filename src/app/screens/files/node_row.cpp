/*
 * Lays out one node as a row and routes mouse, keyboard and assistive presses to the same open
 * action. The constructor builds the icon, the texts and the optional buttons, then gives the row
 * one spoken label made from the kind, name and details. Whether an open action was given decides
 * if the row behaves as a button or as a plain group. The child widgets draw the content, and the
 * row itself paints nothing but its focus ring.
 */
#include "app/screens/files/node_row.h"

#include "app/screens/files/file_kinds.h"
#include "app/screens/files/file_sentences.h"
#include "app/screens/files/node_icon.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QAccessibleActionInterface>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

// Only the open action is moved out of the parameter, so the trailing and menu members can still
// be read in the body.
NodeRow::NodeRow(ProviderContainer &container, const FileNode &node, Actions actions,
                 QWidget *parent)
    : QWidget(parent)
    , m_open(std::move(actions.open))
{
    setObjectName(QStringLiteral("node-row"));
    // A minimum and not a fixed height, so a name that wraps to its second line can make the row
    // taller.
    setMinimumHeight(height);
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const bool folder = node.kind == NodeKind::folder;
    const QString details = nodeDetails(l10n, node);
    m_label = QStringList{folder ? l10n.filesFolder() : l10n.filesFile(), node.name, details}.join(
        QStringLiteral(", "));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(16);
    row->addWidget(new NodeIcon(container, node.id, fileIconFor(node.mime, folder),
                                node.hasThumbnail, 44, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = newPbxText(node.name, [](const PbxTheme &t) { return t.text.bodyLarge; });
    name->setMaxLines(2);
    // The row's accessible name already contains this text; left exposed, it would be read twice.
    setPbxAccessibleRole(name, PbxAccessibleRole::hidden);
    texts->addWidget(name);
    auto *line = newPbxText(
        details, [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    line->setMaxLines(1);
    setPbxAccessibleRole(line, PbxAccessibleRole::hidden);
    texts->addWidget(line);
    row->addLayout(texts, 1);

    if (actions.trailing) {
        auto *trailing = new PbxButton(PbxButtonKind::text, actions.trailingLabel, this);
        trailing->setSmall(true);
        trailing->setAccessibleName(actions.trailingSpoken);
        connect(trailing, &QAbstractButton::clicked, this, actions.trailing);
        row->addWidget(trailing);
    }
    if (actions.menu) {
        auto *more =
            PbxButton::iconButton(lucide::moreVertical, l10n.filesMoreActions(node.name), this);
        more->setToolTip(more->accessibleName());
        connect(more, &QAbstractButton::clicked, this, actions.menu);
        row->addWidget(more);
    }

    setAccessibleName(m_label);
    // Without an open action the row takes no focus and reports itself as a group, while its
    // trailing and menu buttons keep working.
    if (m_open) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setPbxAccessibleRole(this, PbxAccessibleRole::button);
        setPbxAccessibleAction(this, QAccessibleActionInterface::pressAction(),
                               [this] { m_open(); });
    } else {
        setPbxAccessibleRole(this, PbxAccessibleRole::group);
    }
}

void NodeRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the row before letting go cancels the press, since the release point must still
    // lie inside it.
    if (m_open && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_open();
    QWidget::mouseReleaseEvent(event);
}

void NodeRow::keyPressEvent(QKeyEvent *event)
{
    if (m_open && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                   event->key() == Qt::Key_Space)) {
        // Returning here keeps the event accepted, so the key does not travel on to the parent.
        // Other keys go to the base class, which ignores them and lets them propagate.
        m_open();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NodeRow::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(pbxColorsOf(this).focus, 2));
    // With a 2 px pen on a path inset by 2, the ring covers the band from 1 to 3 px inside the
    // edge and is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
}

} // namespace halvestra
