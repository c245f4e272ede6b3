#pragma once

#include "features/file_spaces/thumbnail_provider.h"
#include "runtime/providers/future_provider.h"

#include <QCoroSignal>
#include <QHash>
#include <QObject>

// The pictures are made only where the test links Qt's images: the library holding this gate
// does not.
#ifdef QT_GUI_LIB
#include <QBuffer>
#include <QImage>
#endif

// Thumbnails the test hands out: every fetch waits until the test opens the gate, then gives the
// bytes set for its node (none when not set).
class ThumbnailGate : public QObject
{
    Q_OBJECT
public:
    int started = 0;
    QHash<QString, QByteArray> bytes;

    halvestra::ProviderOverride provider()
    {
        return halvestra::thumbnailProvider.overrideWith(
            [this](halvestra::Ref &, const QString &nodeId) {
                return std::make_unique<halvestra::FutureController<halvestra::ThumbnailBytes>>(
                    [this, nodeId] { return fetch(nodeId); });
            });
    }
    void open() { Q_EMIT opened(); }

#ifdef QT_GUI_LIB
    // An image of the size, encoded as a picture file.
    static QByteArray picture(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return buffer.data();
    }
#endif

Q_SIGNALS:
    void opened();

private:
    QCoro::Task<halvestra::ThumbnailBytes> fetch(QString nodeId)
    {
        ++started;
        co_await qCoro(this, &ThumbnailGate::opened);
        if (!bytes.contains(nodeId))
            co_return std::nullopt;
        co_return bytes.value(nodeId);
    }
};
