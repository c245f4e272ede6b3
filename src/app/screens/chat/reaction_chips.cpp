/*
 * Lays reaction chips out from left to right, wrapping onto new rows. A single routine, arrange,
 * both measures and places them, so the height promised to the layout matches the rows drawn at
 * that width.
 */
#include "app/screens/chat/reaction_chips.h"

#include "app/screens/chat/reaction_chip.h"
#include "runtime/platform_capabilities.h"

#include <algorithm>

namespace halvestra {

namespace {

constexpr int spacing = 6;

} // namespace

ReactionChips::ReactionChips(const QList<Reaction> &reactions,
                             std::function<void(ReactionKind)> onToggle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reaction-chips"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag, layouts wouldn't ask for heightForWidth and wrapped rows could be cut
    // off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const bool dense = PlatformCapabilities::current().isDesktop();
    for (const Reaction &reaction : reactions)
        m_chips.append(new ReactionChip(reaction, onToggle, dense, this));
}

// Returns the total height, and moves chips only if asked. Three chips of 50 by 24 in a width of
// 110: two fit (106), the third wraps to y 30, giving 54. No chips give 0.
int ReactionChips::arrange(int width, bool move) const
{
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (ReactionChip *chip : m_chips) {
        const QSize size = chip->sizeHint();
        // The first chip of a row never wraps, so one that is too wide leaves no empty row above
        // it.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        if (move)
            chip->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight;
}

QSize ReactionChips::sizeHint() const
{
    int width = 0;
    for (const ReactionChip *chip : m_chips)
        width += chip->sizeHint().width() + (width > 0 ? spacing : 0);
    // This width holds all chips in exactly one row.
    return QSize(width, arrange(width, false));
}

QSize ReactionChips::minimumSizeHint() const
{
    int widest = 0;
    for (const ReactionChip *chip : m_chips)
        widest = std::max(widest, chip->sizeHint().width());
    return QSize(widest, arrange(widest, false));
}

int ReactionChips::heightForWidth(int width) const
{
    return arrange(width, false);
}

void ReactionChips::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
}

} // namespace halvestra
