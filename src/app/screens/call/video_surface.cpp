/*
 * Shows the first video track of one stream through a child video view. The constructor hides the
 * view and queues start(), which later binds the track, fits the view to the current size and
 * reveals it.
 */
#include "app/screens/call/video_surface.h"

#include "platform/webrtc/media_stream.h"
#include "platform/webrtc/video_renderer.h"

#include <QPointer>
#include <QTimer>

namespace halvestra {

VideoSurface::VideoSurface(std::shared_ptr<webrtc::MediaStream> stream, bool mirror,
                           QWidget *parent)
    : QWidget(parent)
    , m_stream(std::move(stream))
    , m_mirror(mirror)
    , m_view(new webrtc::VideoView(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_view->setMirror(mirror);
    m_view->hide();
    // The renderer takes its source after the surface was placed; a surface removed before
    // that never starts it.
    QTimer::singleShot(0, this, &VideoSurface::start);
}

VideoSurface::~VideoSurface()
{
    // The renderer lets go of its track here, before the base class destructor deletes the view as
    // a child widget.
    m_view->renderer()->setSource(nullptr);
}

void VideoSurface::start()
{
    if (!m_stream)
        return;
    const std::vector<webrtc::MediaStreamTrackPtr> tracks = m_stream->videoTracks();
    // A stream without video tracks still makes the surface ready, only with a null source.
    m_view->renderer()->setSource(tracks.empty() ? nullptr : tracks.front());
    m_ready = true;
    m_view->setGeometry(rect());
    m_view->show();
}

QImage VideoSurface::currentFrame() const
{
    return m_view->renderer()->currentFrame();
}

void VideoSurface::resizeEvent(QResizeEvent *)
{
    m_view->setGeometry(rect());
}

} // namespace halvestra
