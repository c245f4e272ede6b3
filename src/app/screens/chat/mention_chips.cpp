/*
 * Shows a lead text and one chip per mention as a flow of wrapping rows, without a layout object.
 * The constructor creates the parts in display order, and a single routine then either measures
 * the flow or moves the parts into it. The size hints and the height for a width use the measuring
 * mode, and a resize uses the moving mode, so the height reported is the height filled.
 */
#include "app/screens/chat/mention_chips.h"

#include "design/desktop_icon_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace halvestra {

namespace {

constexpr int spacing = 6;
constexpr int removeSide = 24;

class MentionChip : public QWidget
{
public:
    MentionChip(const QString &label, const QString &removeTip, std::function<void()> onRemove,
                QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("mention-chip"));
        auto *row = new QHBoxLayout(this);
        // The right margin is smaller than the left because the remove button brings its own room
        // around the icon.
        row->setContentsMargins(10, 2, 2, 2);
        row->setSpacing(2);
        auto *text = newPbxText(label, [](const PbxTheme &theme) {
            return theme.text.labelSmall.withWeight(600).withColor(theme.colors.onPrimarySoft);
        });
        text->setMaxLines(1);
        row->addWidget(text, 0, Qt::AlignVCenter);
        auto *remove = new DesktopIconButton(lucide::x, removeTip, std::move(onRemove), 14, this);
        remove->setObjectName(QStringLiteral("mention-chip-remove"));
        remove->setFixedSize(removeSide, removeSide);
        remove->setForeground([](const PbxTheme &theme) { return theme.colors.onPrimarySoft; });
        row->addWidget(remove, 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pbxColorsOf(this).primarySoft);
        // A corner radius of half the height gives fully round ends at whatever height the label
        // needs.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

} // namespace

MentionChips::MentionChips(const QList<ComposerMention> &mentions,
                           std::function<void(ComposerMention)> onRemove, QWidget *parent)
    : QWidget(parent)
    , m_mentions(mentions)
{
    setObjectName(QStringLiteral("mention-chips"));
    const AppLocalizations &l10n = AppLocalizations::of(parent ? parent : this);
    auto *lead = newPbxText(l10n.mentionChipsLead(), [](const PbxTheme &theme) {
        return theme.text.bodySmall.withColor(theme.colors.textMuted);
    });
    lead->setParent(this);
    lead->setMaxLines(1);
    // The lead goes in first and flows like a chip, so the first chips share its row when they
    // fit.
    m_parts.append(lead);
    for (const ComposerMention &mention : mentions) {
        // The closure copies both the callback and the mention, since the list passed in is only a
        // reference and may be gone when the button is pressed.
        m_parts.append(new MentionChip(
            mention.label, l10n.mentionRemove(mention.label),
            [onRemove, mention] { onRemove(mention); }, this));
    }
}

// Walks the parts left to right and wraps when the next one would cross the edge. At width 100
// with parts 40, 50 and 30 wide and 28 high, the first two end at 96, the third would start at 102
// and so wraps to y 34, and the result is 62.
int MentionChips::arrange(int width, bool move) const
{
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (QWidget *part : m_parts) {
        const QSize size = part->sizeHint();
        // The check on x keeps a part wider than the whole row from wrapping away from an empty
        // row; it stays there and is narrowed to the row when moved.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        if (move)
            part->setGeometry(
                QRect(QPoint(x, y), QSize(std::min(size.width(), width), size.height())));
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    // The last row adds its height but no spacing after it.
    return y + rowHeight;
}

QSize MentionChips::sizeHint() const
{
    int width = 0;
    // Adds up the width of everything on one row, with a gap before each part but the first: 40,
    // 50 and 30 give 132.
    for (const QWidget *part : m_parts)
        width += part->sizeHint().width() + (width > 0 ? spacing : 0);
    return QSize(width, arrange(width, false));
}

QSize MentionChips::minimumSizeHint() const
{
    // The narrowest useful width is that of the widest part, where nothing has to be cut.
    int widest = 0;
    for (const QWidget *part : m_parts)
        widest = std::max(widest, part->sizeHint().width());
    return QSize(widest, arrange(widest, false));
}

int MentionChips::heightForWidth(int width) const
{
    return arrange(width, false);
}

void MentionChips::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
}

} // namespace halvestra
