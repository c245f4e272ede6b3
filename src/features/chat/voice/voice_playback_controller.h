#pragma once

#include "features/chat/message.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace halvestra {

class VoicePlayer;

enum class VoicePlaybackPhase { idle, loading, playing, paused };
enum class VoicePlayResult { ok, inCall, failed };

struct VoicePlaybackState
{
    // The message whose note is loading, playing or paused; none when idle.
    std::optional<QString> messageId;
    VoicePlaybackPhase phase = VoicePlaybackPhase::idle;
    std::chrono::milliseconds position{0};

    bool isCurrent(const QString &id) const { return messageId == id; }
    bool operator==(const VoicePlaybackState &) const = default;
};

// The one voice note that plays in the whole app: found in the download cache or downloaded
// first, played from a position, paused, resumed and moved within. A call that reaches the call
// screen stops it, and nothing starts while the call screen shows.
class VoicePlaybackController : public StateController<VoicePlaybackState>
{
    Q_OBJECT
public:
    explicit VoicePlaybackController(ProviderContainer &container);
    ~VoicePlaybackController() override;

    // Pauses, resumes or starts the message's note.
    QCoro::Task<VoicePlayResult> toggle(Message message);
    // Moves to the fraction (clamped to 0..1) of the note, starting it there when it is not
    // the current one.
    QCoro::Task<VoicePlayResult> seek(Message message, double fraction);
    // Ends playback and any wait for a download.
    QCoro::Task<void> stop();

private:
    QCoro::Task<VoicePlayResult> open(Message message, std::chrono::milliseconds start);
    QCoro::Task<std::optional<QString>> cachedPath(NodeRef node);
    QCoro::Task<VoicePlayResult> play(QString path);
    QCoro::Task<void> playCached(NodeRef node);
    void onTransfers();
    void fail();
    bool callOnScreen() const;
    std::shared_ptr<VoicePlayer> player() const;

    ProviderContainer &m_container;
    std::optional<NodeRef> m_awaited;
    std::chrono::milliseconds m_start{0};
    QMetaObject::Connection m_positions;
    QMetaObject::Connection m_phases;
};

extern const ControllerProvider<VoicePlaybackController> voicePlaybackProvider;

// Asks the transfer engine to download a node's current version into the download cache,
// without opening it; playback starts when the transfer list shows the download done. False
// when no download could be queued.
using VoiceNoteDownload = std::function<QCoro::Task<bool>(NodeRef node)>;
extern const Provider<VoiceNoteDownload> voiceNoteDownloadProvider;

} // namespace halvestra
