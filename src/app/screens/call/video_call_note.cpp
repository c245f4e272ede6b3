/*
 * Turns the video call state into at most one card, or hides itself when there is nothing to tell.
 * Each state change passes through rebuild(), which picks a key and the card's content, compares
 * the key with the one on display and replaces the card if they differ. Button presses go to the
 * video controller, whose next state comes back the same way.
 */
#include "app/screens/call/video_call_note.h"

#include "app/screens/call/video_note_card.h"
#include "features/phone/video_call_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/platform_capabilities.h"

#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// Each notice but the general failure names the other person. The empty string is reached only by
// a value outside the listed cases.
QString noticeText(const AppLocalizations &l10n, VideoNotice notice, const QString &name)
{
    switch (notice) {
    case VideoNotice::declined:
        return l10n.videoNoticeDeclined(name);
    case VideoNotice::peerOutsideNetwork:
        return l10n.videoNoticePeerOutsideNetwork(name);
    case VideoNotice::peerNoCamera:
        return l10n.videoNoticePeerNoCamera(name);
    case VideoNotice::askedOutsideNetwork:
        return l10n.videoNoticeAskedOutsideNetwork(name);
    case VideoNotice::failed:
        return l10n.videoNoticeFailed();
    }
    return QString();
}

// The name matters only when the peer lacks video, and the desktop flag only selects the wording
// for a missing camera.
QString unavailableText(const AppLocalizations &l10n, VideoUnavailable reason, const QString &name,
                        bool desktop)
{
    switch (reason) {
    case VideoUnavailable::external:
        return l10n.videoUnavailableExternal();
    case VideoUnavailable::outsideNetwork:
        return l10n.videoUnavailableOutsideNetwork();
    case VideoUnavailable::peerWithoutVideo:
        return l10n.videoUnavailablePeerWithoutVideo(name);
    case VideoUnavailable::noCamera:
        return l10n.videoUnavailableNoCamera(desktop);
    }
    return QString();
}

} // namespace

VideoCallNote::VideoCallNote(ProviderContainer &container, QString remoteName, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_remoteName(std::move(remoteName))
    , m_desktop(container.read(platformCapabilitiesProvider).isDesktop())
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("video-note"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    container.watch(this, videoCallControllerProvider,
                    [this](const VideoCallState &state) { rebuild(state); });
    // The first card comes from the state as it is now; the watch above serves later changes.
    rebuild(container.read(videoCallControllerProvider)->state());
}

void VideoCallNote::rebuild(const VideoCallState &state)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // The button callbacks outlive this call, so they hold a guarded pointer and do nothing once
    // the controller is gone.
    QPointer<VideoCallController> video(m_container.read(videoCallControllerProvider));
    QString shown;
    VideoNoteContent content;
    // Without video support or a call id the key stays empty, which removes any card left from
    // before.
    if (state.supported && state.callId) {
        if (state.phase == VideoPhase::requesting) {
            shown = QStringLiteral("video-requesting");
            content.spinner = true;
            content.text = l10n.videoWaitingFor(m_remoteName);
            content.actions = {{l10n.cancel(), [video] {
                                    if (video)
                                        unawaited(video->cancel(), ignoreTaskError);
                                }}};
        } else if (state.phase == VideoPhase::incoming) {
            shown = QStringLiteral("video-incoming");
            content.title = l10n.videoWantsVideo(m_remoteName);
            content.text = l10n.videoIfYouAgree();
            content.announceTitle = true;
            content.actions = {{l10n.videoStayWithVoice(),
                                [video] {
                                    if (video)
                                        video->stayWithVoice();
                                }},
                               {l10n.videoTurnCameraOn(),
                                [video] {
                                    if (video)
                                        unawaited(video->accept(), ignoreTaskError);
                                },
                                true}};
        } else if (state.phase == VideoPhase::voice && state.notice) {
            // A notice takes precedence over an unavailability reason: if both are set in the
            // voice phase, only the notice is shown. Neither appears in other phases.
            shown = QStringLiteral("video-notice-") + nameOf(*state.notice);
            content.text = noticeText(l10n, *state.notice, m_remoteName);
        } else if (state.phase == VideoPhase::voice && state.unavailable) {
            shown = QStringLiteral("video-unavailable-") + nameOf(*state.unavailable);
            content.text = unavailableText(l10n, *state.unavailable, m_remoteName, m_desktop);
            content.warning = *state.unavailable == VideoUnavailable::noCamera;
        }
    }
    // An unchanged key keeps the existing card and its buttons. The empty key must go on: at the
    // first rebuild m_shown is empty too, and returning here would skip the setVisible(false)
    // below.
    if (shown == m_shown && !shown.isEmpty())
        return;
    m_shown = shown;
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // The old card may hold the button whose press led here: it goes after this event.
            old->hide();
            old->deleteLater();
        }
        // Deleting a layout item does not delete its widget, so the two are released separately.
        delete item;
    }
    setVisible(!shown.isEmpty());
    if (shown.isEmpty())
        return;
    QWidget *card = videoNoteCard(content);
    card->setObjectName(shown);
    m_layout->addWidget(card, 0, Qt::AlignHCenter);
}

} // namespace halvestra
