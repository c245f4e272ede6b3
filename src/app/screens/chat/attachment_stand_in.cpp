/*
 * Places an icon beside two stacked lines of text by hand, without a layout object. sizeHint() and
 * resizeEvent() rely on the same constants and text hints, so they have to change together. Each
 * child's style callback holds its own copy of the colour function, which must stay callable for
 * as long as the children live.
 */
#include "app/screens/chat/attachment_stand_in.h"

#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/byte_sizes.h"

namespace halvestra {

namespace {

constexpr int glyph = 24;
constexpr int gap = 10;
constexpr int nameMaxWidth = 220;

} // namespace

AttachmentStandIn::AttachmentStandIn(const NodeRef &node, std::function<QColor()> color,
                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("message-attachment"));
    m_icon = new PbxIcon(
        lucide::file, glyph, [color](const PbxTheme &) { return color(); }, this);
    m_name = newPbxText(node.name, [color](const PbxTheme &theme) {
        return theme.text.bodyMedium.withWeight(500).withColor(color());
    });
    m_name->setParent(this);
    m_name->setMaxLines(1);
    m_size = newPbxText(
        formatBytes(node.sizeBytes, AppLocalizations::of(this).localeName()),
        [color](const PbxTheme &theme) { return theme.text.bodySmall.withColor(color()); });
    m_size->setParent(this);
    setAccessibleName(node.name);
}

QSize AttachmentStandIn::sizeHint() const
{
    // The wider line sets the width, up to 220: lines of 150 and 60 px give 24 + 10 + 150 = 184 in
    // total, while a 400 px name gives 254.
    const int text =
        std::min(nameMaxWidth, std::max(m_name->sizeHint().width(), m_size->sizeHint().width()));
    return QSize(glyph + gap + text,
                 std::max(glyph, m_name->sizeHint().height() + m_size->sizeHint().height()));
}

void AttachmentStandIn::resizeEvent(QResizeEvent *)
{
    const int left = glyph + gap;
    // Below 34 px there is no room for text, and the clamp keeps the width from turning negative.
    const int w = std::max(0, width() - left);
    const int nameHeight = m_name->sizeHint().height();
    // Centres both lines as one block: a height of 48 with lines of 20 and 16 gives a top of 6,
    // and the size line then starts at 26.
    const int top = (height() - nameHeight - m_size->sizeHint().height()) / 2;
    m_icon->setGeometry(0, (height() - glyph) / 2, glyph, glyph);
    m_name->setGeometry(left, top, w, nameHeight);
    m_size->setGeometry(left, top + nameHeight, w, m_size->sizeHint().height());
}

} // namespace halvestra
