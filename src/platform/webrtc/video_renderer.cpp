/*
 * Connects a video track to a widget: the renderer stores each frame its track signals and emits a
 * change, which schedules a repaint of the view, and painting draws whatever frame is then the
 * latest. Several frames arriving before one paint therefore cost one draw. Attaching and
 * detaching are paired, so a track can tell whether somebody is watching.
 */
#include "platform/webrtc/video_renderer.h"

#include <QPainter>

namespace halvestra::webrtc {

VideoRenderer::VideoRenderer(QObject *parent)
    : QObject(parent)
{}

VideoRenderer::~VideoRenderer()
{
    setSource(nullptr);
}

void VideoRenderer::setSource(const MediaStreamTrackPtr &track)
{
    if (track == m_track)
        return;
    if (m_track) {
        // The old connection goes first, so a late frame of the previous track cannot overwrite
        // the cleared image.
        disconnect(m_connection);
        m_track->detachRenderer();
    }
    m_track = track;
    m_frame = QImage();
    if (m_track && m_track->kind() == MediaKind::video) {
        m_connection = connect(m_track.get(), &MediaStreamTrack::frameReady, this,
                               [this](const QImage &frame) {
                                   m_frame = frame;
                                   ++m_frames;
                                   Q_EMIT frameChanged();
                               });
        m_track->attachRenderer();
    }
    Q_EMIT frameChanged();
}

VideoView::VideoView(QWidget *parent)
    : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent must cover every pixel, with black when
    // there is no frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_renderer, &VideoRenderer::frameChanged, this, qOverload<>(&QWidget::update));
}

void VideoView::setMirror(bool mirror)
{
    if (m_mirror == mirror)
        return;
    m_mirror = mirror;
    update();
}

QRect VideoView::coverSource(QSize frameSize, QSize viewSize)
{
    if (frameSize.isEmpty() || viewSize.isEmpty())
        return {};
    // The larger ratio makes the frame fill both dimensions. A 640x480 frame in a 300x300 view
    // scales by 0.625, which shows 480x480 of it, starting at x 80, y 0.
    const qreal scale = std::max(qreal(viewSize.width()) / frameSize.width(),
                                 qreal(viewSize.height()) / frameSize.height());
    const int w = std::min(frameSize.width(), int(std::lround(viewSize.width() / scale)));
    const int h = std::min(frameSize.height(), int(std::lround(viewSize.height() / scale)));
    return QRect((frameSize.width() - w) / 2, (frameSize.height() - h) / 2, w, h);
}

void VideoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QImage frame = m_renderer.currentFrame();
    if (frame.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (m_mirror) {
        // Together these map x to width - x; without the shift the flipped picture would land left
        // of the widget.
        painter.translate(width(), 0);
        painter.scale(-1, 1);
    }
    painter.drawImage(rect(), frame, coverSource(frame.size(), size()));
}

} // namespace halvestra::webrtc
