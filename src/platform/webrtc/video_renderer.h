#pragma once

#include "platform/webrtc/media_stream.h"

#include <QImage>
#include <QObject>
#include <QWidget>

namespace halvestra::webrtc {

// Takes the frames of one video track on the Qt thread and keeps the latest.
class VideoRenderer : public QObject
{
    Q_OBJECT
public:
    explicit VideoRenderer(QObject *parent = nullptr);
    ~VideoRenderer() override;

    void setSource(const MediaStreamTrackPtr &track); // null clears
    MediaStreamTrackPtr source() const { return m_track; }
    QImage currentFrame() const { return m_frame; }
    quint64 framesRendered() const { return m_frames; }

Q_SIGNALS:
    void frameChanged();

private:
    MediaStreamTrackPtr m_track;
    QMetaObject::Connection m_connection;
    QImage m_frame;
    quint64 m_frames = 0;
};

// Draws a renderer's frames covering the whole widget (cropping, never letterboxing), mirrored
// on request, with fast scaling.
class VideoView : public QWidget
{
    Q_OBJECT
public:
    explicit VideoView(QWidget *parent = nullptr);

    VideoRenderer *renderer() { return &m_renderer; }
    void setMirror(bool mirror);
    bool mirror() const { return m_mirror; }
    // The part of a frame of `frameSize` shown in a widget of `viewSize` (centred crop).
    static QRect coverSource(QSize frameSize, QSize viewSize);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VideoRenderer m_renderer;
    bool m_mirror = false;
};

} // namespace halvestra::webrtc
