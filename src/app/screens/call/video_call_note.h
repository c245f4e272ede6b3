#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace halvestra {

class ProviderContainer;
struct VideoCallState;

// The card under the voice call's controls that carries every video request, question and
// explanation: waiting for the peer, the peer's request, a notice after falling back to voice,
// or why video is unavailable. It takes no space when there is nothing to say.
class VideoCallNote : public QWidget
{
    Q_OBJECT
public:
    VideoCallNote(ProviderContainer &container, QString remoteName, QWidget *parent = nullptr);

    // The identity of what is shown ("video-incoming", "video-notice-declined", ...); empty
    // when nothing is.
    QString shown() const { return m_shown; }

private:
    void rebuild(const VideoCallState &state);

    ProviderContainer &m_container;
    QString m_remoteName;
    bool m_desktop;
    QString m_shown;
    QVBoxLayout *m_layout;
};

} // namespace halvestra
