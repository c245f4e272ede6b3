/*
 * Turns the bytes of a node's thumbnail provider into pixmaps for a callback, and paints a pixmap
 * so that it fills a rounded rectangle. Every state, the first included, goes through pictureOf(),
 * so the callback gets a pixmap even when there are no bytes.
 */
#include "app/screens/files/thumbnail_picture.h"

#include "features/file_spaces/thumbnail_provider.h"
#include "runtime/providers/provider_container.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace halvestra {

namespace {

QPixmap pictureOf(const AsyncValue<ThumbnailBytes> &value)
{
    QPixmap picture;
    // Two levels can be empty: the async value, and the bytes inside it.
    if (value.value && *value.value)
        picture.loadFromData(**value.value);
    return picture;
}

} // namespace

void followThumbnail(ProviderContainer &container, QWidget *owner, const QString &nodeId,
                     std::function<void(const QPixmap &)> show)
{
    container.watch(owner, thumbnailProvider(nodeId),
                    [show](const AsyncValue<ThumbnailBytes> &value) { show(pictureOf(value)); });
    // The watcher above holds its own copy of show, so it can still be called here.
    show(pictureOf(container.read(thumbnailProvider(nodeId))->state()));
}

void paintCoveringPicture(QPainter &painter, const QRectF &rect, const QPixmap &picture,
                          qreal radius)
{
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    painter.setClipPath(clip);
    // A 200 x 100 picture in a 50 x 50 rect becomes 100 x 50; centred, it overhangs by 25 on each
    // side, which the clip cuts off.
    const QSizeF covering =
        QSizeF(picture.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(rect.center().x() - covering.width() / 2,
                        rect.center().y() - covering.height() / 2, covering.width(),
                        covering.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, picture, QRectF(picture.rect()));
    painter.restore();
}

} // namespace halvestra
