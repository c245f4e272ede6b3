#pragma once

#include <QWidget>

#include <memory>

namespace halvestra {

namespace webrtc {
class MediaStream;
class VideoView;
} // namespace webrtc

// One renderer bound to one media stream: the stream's first video track drawn covering the
// whole area (cropped, never letterboxed), mirrored on request. It never changes its stream; a
// new stream needs a new surface. Until its renderer is ready it shows an empty area.
class VideoSurface : public QWidget
{
    Q_OBJECT
public:
    VideoSurface(std::shared_ptr<webrtc::MediaStream> stream, bool mirror,
                 QWidget *parent = nullptr);
    ~VideoSurface() override;

    const std::shared_ptr<webrtc::MediaStream> &stream() const { return m_stream; }
    bool mirror() const { return m_mirror; }
    bool ready() const { return m_ready; }
    // The latest frame drawn; null before the first.
    QImage currentFrame() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void start();

    std::shared_ptr<webrtc::MediaStream> m_stream;
    bool m_mirror;
    bool m_ready = false;
    webrtc::VideoView *m_view;
};

} // namespace halvestra
