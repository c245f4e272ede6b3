/*
 * Paints a chat file as a single button, with no child widgets, and keeps it in step with the
 * shared list of transfers. A click only asks the transfer controller for a download; progress
 * comes back through the watched list, where follow() picks the transfer of this node and sets the
 * line under the name. A thumbnail that arrives later switches sizing and painting from the row to
 * the picture. The sizing and painting methods share the same width helpers, so the text is
 * measured at the width it is drawn in.
 */
#include "app/screens/files/message_attachment.h"

#include "app/screens/files/file_glyphs.h"
#include "app/screens/files/file_kinds.h"
#include "app/screens/files/thumbnail_picture.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/files/transfer_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/byte_sizes.h"
#include "runtime/async/unawaited.h"
#include "runtime/providers/provider_container.h"

#include <QAccessibleActionInterface>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace halvestra {

namespace {

constexpr int tile = 40;
constexpr int tileRadius = 10;
constexpr int tileGlyph = 20;
constexpr int gap = 10;
constexpr int minHeight = 44;
constexpr int glyphBox = 44;
constexpr int glyph = 20;
constexpr int textMaxWidth = 220;
constexpr int barHeight = 3;
constexpr qreal pictureRadius = 6;

bool underWay(const Transfer &t)
{
    return t.status == FileTransferStatus::queued || t.status == FileTransferStatus::running ||
           t.status == FileTransferStatus::waiting;
}

// Scales the alpha the colour already has instead of replacing it: at 0.16 an opaque colour ends
// at 0.16, a half transparent one at 0.08.
QColor faded(QColor color, qreal alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

} // namespace

MessageAttachment::MessageAttachment(ProviderContainer &container, NodeRef node,
                                     std::function<QColor()> content, bool alone, QWidget *parent)
    : QAbstractButton(parent)
    , m_container(container)
    , m_node(std::move(node))
    , m_content(std::move(content))
    , m_alone(alone)
{
    setObjectName(QStringLiteral("message-attachment"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    QStringList parts;
    // A name without a known kind leaves the size alone, with no leading comma.
    if (const auto kind = fileKindLabel(m_node.name))
        parts << *kind;
    parts << formatBytes(m_node.sizeBytes, l10n.localeName());
    m_kindAndSize = parts.join(QStringLiteral(", "));
    m_subLabel = m_kindAndSize;
    setUpPbxPaintedButton(this, l10n.filesOpenFile(m_node.name));
    setPbxAccessibleAction(this, QAccessibleActionInterface::pressAction(), [this] { click(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        unawaited(m_container.read(transferControllerProvider)->download(m_node, true, 0),
                  ignoreTaskError);
    });
    m_container.watch(this, transferControllerProvider,
                      [this](const TransferList &transfers) { follow(transfers); });
    // Takes in the present list as well, so a download already running when the message is built
    // shows at once. The kind and size text must be set before this, as follow() falls back to it.
    follow(m_container.read(transferControllerProvider)->state());
    if (m_node.isImage() && m_node.hasThumbnail)
        followThumbnail(m_container, this, m_node.id, [this](const QPixmap &picture) {
            // Only a switch between row and picture asks the layout for a new size; each delivery
            // repaints.
            const bool changed = picture.isNull() != m_picture.isNull();
            m_picture = picture;
            if (changed)
                updateGeometry();
            update();
        });
}

void MessageAttachment::follow(const TransferList &transfers)
{
    // Starts from nothing on every change, so a download that has ended, in whatever way, drops
    // out and the kind and size return. Uploads and other nodes' transfers are passed over, and
    // the first match wins.
    m_download.reset();
    for (const Transfer &t : transfers) {
        if (t.kind == TransferKind::download && t.nodeId == m_node.id && underWay(t)) {
            m_download = t;
            break;
        }
    }
    const AppLocalizations &l10n = AppLocalizations::of(this);
    if (!m_download)
        m_subLabel = m_kindAndSize;
    else if (m_download->status == FileTransferStatus::waiting)
        m_subLabel = l10n.filesWaiting();
    else
        m_subLabel = l10n.filesPercent(int(std::lround(m_download->progress() * 100)));
    update();
}

int MessageAttachment::trailingWidth() const
{
    return m_alone ? glyphBox : glyph;
}

int MessageAttachment::textWidth(int width) const
{
    // What is left after the tile, a gap on both sides of the text and the trailing area. A card
    // alone in its bubble at width 220 has 220 - 40 - 20 - 44 = 116 for text. The floor of 1 keeps
    // the text measurable in a very narrow widget.
    return std::max(1, width - tile - 2 * gap - trailingWidth());
}

QSize MessageAttachment::sizeHint() const
{
    if (showsPicture())
        return QSize(pictureWidth, heightForWidth(pictureWidth));
    const PbxTheme &theme = pbxThemeOf(this);
    const qreal name = pbxTextWidth(m_node.name, theme.text.labelLarge);
    const qreal sub = pbxTextWidth(m_subLabel, theme.text.bodySmall.tabular());
    const int text = std::min(textMaxWidth, int(std::ceil(std::max(name, sub))));
    // The reverse of textWidth(): 100 of text in a card that stands alone gives 204, and
    // textWidth(204) is 100 again. Rounding the measured text up keeps a fraction of a pixel from
    // cutting it off.
    const int width = tile + 2 * gap + text + trailingWidth();
    return QSize(width, heightForWidth(width));
}

int MessageAttachment::heightForWidth(int width) const
{
    if (showsPicture()) {
        const int w = std::min(pictureWidth, width);
        // A picture of 800 by 600 at width 220 becomes 165 high; one of 400 by 800 would be 440
        // and is held at the maximum of 280.
        const qreal ratio = qreal(m_picture.height()) / std::max(1, m_picture.width());
        return std::min(pictureMaxHeight, int(std::lround(w * ratio)));
    }
    const PbxTheme &theme = pbxThemeOf(this);
    PbxTextBlock name;
    name.setText(m_node.name);
    name.setStyle(theme.text.labelLarge);
    // Must match the line limit in paintRow(), or the height reserved here would not fit the name
    // drawn there.
    name.setMaxLines(m_alone ? 1 : 2);
    const qreal text = name.heightForWidth(textWidth(width)) + theme.text.bodySmall.lineHeight();
    return std::max(minHeight, int(std::ceil(text)));
}

void MessageAttachment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (showsPicture())
        paintPicture(painter);
    else
        paintRow(painter);
    if (hasFocus()) {
        painter.setPen(QPen(pbxColorsOf(this).focus, 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's width, so the whole 2 pixel ring falls inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

void MessageAttachment::paintPicture(QPainter &painter) const
{
    const PbxColors &colors = pbxColorsOf(this);
    // A widget wider than the picture's limit keeps the picture at its left edge, at the limited
    // width.
    const QRectF box(0, 0, std::min(pictureWidth, width()), heightForWidth(width()));
    paintCoveringPicture(painter, box, m_picture, pictureRadius);
    if (!m_download)
        return;
    // The bar runs along the picture's bottom edge, inside its rounded corners.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(box, pictureRadius, pictureRadius);
    painter.setClipPath(clip);
    const QRectF track(box.left(), box.bottom() - barHeight, box.width(), barHeight);
    painter.fillRect(track, colors.border);
    painter.fillRect(
        QRectF(track.topLeft(), QSizeF(track.width() * m_download->progress(), barHeight)),
        colors.primary);
    painter.restore();
}

void MessageAttachment::paintRow(QPainter &painter) const
{
    const PbxTheme &theme = pbxThemeOf(this);
    // Asked for at each paint, so a changed bubble colour takes effect with the next repaint.
    const QColor content = m_content();
    // Another person's bubble is drawn in the normal text colour; the user's own in its own.
    const bool plain = content == theme.colors.text;
    const QRectF tileBox(0, (height() - tile) / 2.0, tile, tile);
    QPainterPath tileShape;
    tileShape.addRoundedRect(tileBox, tileRadius, tileRadius);
    painter.fillPath(tileShape, plain ? theme.colors.primarySoft : faded(content, 0.16));
    paintPbxIcon(painter, tileBox, fileIconGlyph(fileIconFor(m_node.mime)), tileGlyph,
                 plain ? theme.colors.onPrimarySoft : content);

    const QColor soft = m_alone ? theme.colors.textMuted : faded(content, 0.75);
    const int left = tile + gap;
    const int w = textWidth(width());
    PbxTextBlock name;
    name.setText(m_node.name);
    name.setStyle(theme.text.labelLarge.withColor(content));
    name.setMaxLines(m_alone ? 1 : 2);
    PbxTextBlock sub;
    sub.setText(m_subLabel);
    sub.setStyle(theme.text.bodySmall.tabular().withColor(soft));
    sub.setMaxLines(1);
    const qreal nameHeight = name.heightForWidth(w);
    const qreal subHeight = sub.heightForWidth(w);
    // Name and second line are centred as one block, so a name that wraps to two lines moves both.
    const qreal top = (height() - nameHeight - subHeight) / 2;
    name.paint(painter, QRectF(left, top, w, nameHeight));
    sub.paint(painter, QRectF(left, top + nameHeight, w, subHeight));

    const QRectF glyphArea(width() - trailingWidth(), 0, trailingWidth(), height());
    paintPbxIcon(painter, glyphArea, lucide::download, glyph, soft);
}

} // namespace halvestra
