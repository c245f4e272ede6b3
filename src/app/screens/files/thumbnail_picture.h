#pragma once

#include <QPixmap>
#include <QString>

#include <functional>

class QPainter;
class QRectF;
class QWidget;

namespace halvestra {

class ProviderContainer;

// Follows a node's thumbnail for as long as `owner` lives: calls `show` at once with what is
// there and again on every change. The picture is null while it loads, after a failed fetch and
// when the bytes are not an image.
void followThumbnail(ProviderContainer &container, QWidget *owner, const QString &nodeId,
                     std::function<void(const QPixmap &)> show);

// Draws the picture scaled to cover the rect, cut to it with rounded corners.
void paintCoveringPicture(QPainter &painter, const QRectF &rect, const QPixmap &picture,
                          qreal radius);

} // namespace halvestra
