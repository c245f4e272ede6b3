#pragma once

#include "platform/webrtc/webrtc_types.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace halvestra::webrtc {

// One audio or video track: local ones capture from a device or a test source in a small
// pipeline of their own and feed every sender they are attached to; remote ones are the decoded
// media of a receiver. All members are for the Qt thread.
class MediaStreamTrack : public QObject
{
    Q_OBJECT
public:
    ~MediaStreamTrack() override;

    QString id() const;
    MediaKind kind() const;
    QString label() const;
    bool isRemote() const;
    bool isLive() const;

    // A disabled track sends silence or black frames (local) or is not played (remote).
    bool enabled() const;
    void setEnabled(bool enabled);
    // Ends the track for good: the capture stops and its senders send nothing more.
    void stop();

    // Video frames decoded (remote) or captured (local) so far.
    quint64 framesDecoded() const;
    // Decoded remote audio (mono S16LE) is also delivered through audioSamples() when the engine
    // plays remote audio into a capture output; for tests and tools.
    int renderers() const;

    struct Private;
    Private *d_func() const { return d.get(); }

Q_SIGNALS:
    void enabledChanged(bool enabled);
    void ended();
    // RGB frames, only while at least one renderer watches the track.
    void frameReady(const QImage &frame);
    void audioSamples(const QByteArray &pcm, int sampleRate);

private:
    friend class MediaStreamTrackFactory;
    friend class VideoRenderer;
    MediaStreamTrack();
    void attachRenderer();
    void detachRenderer();
    std::unique_ptr<Private> d;
};

using MediaStreamTrackPtr = std::shared_ptr<MediaStreamTrack>;

// A labelled group of tracks (the local capture of one request, or the remote tracks of one
// a=msid stream).
class MediaStream
{
public:
    explicit MediaStream(QString id);
    QString id() const { return m_id; }
    const std::vector<MediaStreamTrackPtr> &tracks() const { return m_tracks; }
    std::vector<MediaStreamTrackPtr> audioTracks() const;
    std::vector<MediaStreamTrackPtr> videoTracks() const;
    void addTrack(const MediaStreamTrackPtr &track);
    void removeTrack(const MediaStreamTrackPtr &track);
    // Stops every track (dispose).
    void stop();

private:
    QString m_id;
    std::vector<MediaStreamTrackPtr> m_tracks;
};

using MediaStreamPtr = std::shared_ptr<MediaStream>;

} // namespace halvestra::webrtc
