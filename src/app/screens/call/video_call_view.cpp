/*
 * Shows a video call in two stacked layers: the other person's picture or avatar fills the view,
 * and the name, status, own picture, weak-link card and buttons lie above it. A change in either
 * the video or the phone state runs rebuild(), which reads the current states and asks the engine
 * for the call's streams. Pictures are replaced only when their key changes, whereas the buttons
 * are made anew on each rebuild. A one-second tick keeps the elapsed time current while the view
 * is shown.
 */
#include "app/screens/call/video_call_view.h"

#include "app/screens/call/call_brand_text.h"
#include "app/screens/call/video_note_card.h"
#include "app/screens/call/video_surface.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_avatar.h"
#include "design/pbx_box.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/phone/elapsed_time.h"
#include "features/phone/phone_controller.h"
#include "features/phone/video_call_controller.h"
#include "features/phone/video_call_engine_provider.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/platform_capabilities.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

using namespace std::chrono_literals;

namespace glyph {
inline constexpr char32_t camera = 0xE064;
inline constexpr char32_t cameraOff = 0xE065;
inline constexpr char32_t micOff = 0xE119;
inline constexpr char32_t switchCamera = 0xE17C;
inline constexpr char32_t video = 0xE1A5;
inline constexpr char32_t videoOff = 0xE1A6;
} // namespace glyph

// These pickers receive the palette, as callBrandText takes them; the ones given to PbxBox and
// PbxIcon receive the whole theme.
const auto onBrand = [](const PbxColors &c) { return c.onBrand; };
const auto onBrandMuted = [](const PbxColors &c) { return c.onBrandMuted; };

// A 56-px round button of the video view: inverted while active, the danger colour for ending
// the call, faded without an action. Its label is its tooltip and accessible name.
class VideoButton : public QAbstractButton
{
public:
    VideoButton(char32_t glyph, const QString &label, bool active, bool danger,
                std::function<void()> action)
        : m_glyph(glyph)
        , m_active(active)
        , m_danger(danger)
    {
        setFixedSize(56, 56);
        setToolTip(label);
        setAccessibleName(label);
        setPbxAccessibleRole(this, PbxAccessibleRole::button);
        // The action is tested before it is moved into the connection below. A button without one
        // stays in place but is disabled and painted at 40 % opacity.
        setEnabled(static_cast<bool>(action));
        if (!danger) {
            // A click flips the checked flag at once, but painting follows m_active, which never
            // changes. The new look comes with the button that rebuildButtons() makes from the
            // next state. Ending the call has no on and off, so the danger button is not
            // checkable.
            setCheckable(true);
            setChecked(active);
        }
        setCursor(Qt::PointingHandCursor);
        if (action)
            connect(this, &QAbstractButton::clicked, this, std::move(action));
    }
    bool active() const { return m_active; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.4);
        const PbxColors &c = pbxColorsOf(this);
        QColor fill = c.brandFill;
        QColor content = c.onBrand;
        // Danger is tested first and would win over active if both were set.
        if (m_danger) {
            fill = c.brandDanger;
            content = c.onDanger;
        } else if (m_active) {
            fill = c.onBrand;
            content = c.brandDeep;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const QRectF circle(0, 0, 56, 56);
        painter.drawEllipse(circle);
        paintPbxIcon(painter, circle, m_glyph, 24, content);
    }

private:
    char32_t m_glyph;
    bool m_active;
    bool m_danger;
};

// The person's avatar and, when given, a muted line under it.
QWidget *noPicture(const QString &name, const QString &text)
{
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("video-no-picture"));
    auto *column = new QVBoxLayout(area);
    column->addStretch();
    auto *avatar = new PbxAvatar(96);
    avatar->setName(name);
    avatar->setTone(PbxAvatarTone::onBrand);
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    if (!text.isEmpty()) {
        column->addSpacing(16);
        PbxText *line = callBrandText(text, 15, 400, onBrandMuted, 2);
        line->setObjectName(QStringLiteral("video-no-picture-text"));
        column->addWidget(line);
    }
    column->addStretch();
    return area;
}

QWidget *chip(const QString &text)
{
    auto *box = new PbxBox([](const PbxTheme &t) { return t.colors.brandFill; }, 8);
    box->setObjectName(QStringLiteral("video-chip"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 3, 8, 3);
    PbxText *label = callBrandText(text, 12, 500, onBrand, 1);
    label->setAlignment(Qt::AlignLeft);
    // Its text is styled only once the chip is in a themed window: room for it from the start.
    QFont font = label->font();
    font.setPixelSize(12);
    // The 12 pixels repeat the size given to callBrandText above, so the two have to change
    // together. Four pixels are added as slack to the measured width.
    label->setMinimumWidth(QFontMetrics(font).horizontalAdvance(text) + 4);
    row->addWidget(label);
    return box;
}

// The own picture: 104 x 148 with rounded corners and a border, "You" at its lower left.
class OwnPicture : public PbxBox
{
public:
    OwnPicture()
        : PbxBox([](const PbxTheme &t) { return t.colors.brandDeep; }, 14)
    {
        setObjectName(QStringLiteral("video-self"));
        setFixedSize(104, 148);
        setBorder([](const PbxTheme &t) { return t.colors.brandBorder; });
        setClipsChildren(true);
    }

    // Takes ownership of the content and deletes the previous content and label at once. Both are
    // guarded pointers, so the first call deletes null and a widget destroyed elsewhere is not
    // deleted twice.
    void setContent(QWidget *content, const QString &you)
    {
        delete m_content;
        delete m_you;
        m_content = content;
        content->setParent(this);
        // There is no layout here: positions are set by hand, which works because the size is
        // fixed. Children added to a parent that is already visible stay hidden until show() is
        // called.
        content->setGeometry(rect());
        content->show();
        // The label is made after the content is parented, so it stacks above the picture. With a
        // height of 148 it starts at y = 124 and is 88 wide.
        m_you = callBrandText(you, 12, 600, onBrand, 1);
        m_you->setObjectName(QStringLiteral("video-self-label"));
        m_you->setAlignment(Qt::AlignLeft);
        m_you->setParent(this);
        m_you->setGeometry(8, height() - 24, width() - 16, 18);
        m_you->show();
    }
    QWidget *content() const { return m_content; }

private:
    QPointer<QWidget> m_content;
    QPointer<PbxText> m_you;
};

// The own camera's state when no own picture is drawn: a crossed camera and "Camera off", or a
// camera alone while the picture is coming.
QWidget *ownPlaceholder(bool cameraOn, const QString &cameraOffText)
{
    auto *area = new QWidget;
    area->setObjectName(cameraOn ? QStringLiteral("video-self-waiting")
                                 : QStringLiteral("video-self-off"));
    auto *column = new QVBoxLayout(area);
    // The bottom margin of 28 ends the placeholder at y = 120, clear of the "You" label that
    // starts at 124.
    column->setContentsMargins(6, 6, 6, 28);
    column->addStretch();
    column->addWidget(new PbxIcon(cameraOn ? glyph::camera : glyph::cameraOff, 24,
                                  [](const PbxTheme &t) { return t.colors.onBrand; }),
                      0, Qt::AlignHCenter);
    if (!cameraOn) {
        PbxText *text = callBrandText(cameraOffText, 12, 400, onBrandMuted, 2);
        column->addWidget(text);
    }
    column->addStretch();
    return area;
}

} // namespace

// m_remote is created before m_overlay, and later siblings stack on top, so the controls lie over
// the picture. The own picture starts without a parent and gets one when its layout is added to
// the overlay's column.
VideoCallView::VideoCallView(ProviderContainer &container, QString remoteName, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_remoteName(std::move(remoteName))
    , m_mobile(container.read(platformCapabilitiesProvider).isMobile())
    , m_remote(new QWidget(this))
    , m_overlay(new QWidget(this))
    , m_own(new OwnPicture)
    , m_status(nullptr)
    , m_weakNote(nullptr)
    , m_buttons(new QHBoxLayout)
{
    setObjectName(QStringLiteral("video-call-view"));
    const AppLocalizations &l10n = AppLocalizations::of(parent ? parent : this);
    m_remote->setObjectName(QStringLiteral("video-remote-area"));
    auto *remoteLayout = new QVBoxLayout(m_remote);
    remoteLayout->setContentsMargins(0, 0, 0, 0);
    setPbxAccessibleRole(m_remote, PbxAccessibleRole::image);
    m_remote->setAccessibleName(l10n.videoCameraPicture(m_remoteName));

    auto *column = new QVBoxLayout(m_overlay);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    PbxText *name = callBrandText(m_remoteName, 20, 600, onBrand, 1);
    name->setObjectName(QStringLiteral("video-name"));
    name->setAlignment(Qt::AlignLeft);
    texts->addWidget(name);
    m_status = callBrandText(QString(), 14, 400, onBrandMuted, 1);
    m_status->setObjectName(QStringLiteral("video-status"));
    m_status->setAlignment(Qt::AlignLeft);
    texts->addWidget(m_status);
    texts->addWidget(chip(l10n.videoNotRecorded()), 0, Qt::AlignLeft);
    texts->addStretch();
    header->addLayout(texts, 1);
    header->addWidget(m_own, 0, Qt::AlignTop);
    column->addLayout(header);
    // The weak-link card is built once and later only shown or hidden, so it needs no key.
    VideoNoteContent weak;
    weak.text = l10n.videoWeakLink();
    weak.warning = true;
    m_weakNote = videoNoteCard(weak);
    m_weakNote->setObjectName(QStringLiteral("video-weak-link"));
    column->addWidget(m_weakNote, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_buttons->setSpacing(16);
    column->addLayout(m_buttons);

    container.watch(this, videoCallControllerProvider,
                    [this](const VideoCallState &) { rebuild(); });
    container.watch(this, phoneControllerProvider, [this](const PhoneState &) { rebuild(); });
    // The first rebuild comes last because it uses the status line, the weak-link card and the
    // button row created above.
    rebuild();
}

VideoCallView::~VideoCallView() = default;

// Returns null while the avatar stands in for the picture. The surface is a direct child because
// the layout of m_remote parents it there.
VideoSurface *VideoCallView::remoteSurface() const
{
    return m_remote->findChild<VideoSurface *>(QString(), Qt::FindDirectChildrenOnly);
}

VideoSurface *VideoCallView::ownSurface() const
{
    // The cast gives null when the own picture holds a placeholder instead of a surface.
    return qobject_cast<VideoSurface *>(static_cast<OwnPicture *>(m_own)->content());
}

void VideoCallView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), pbxColorsOf(this).brandDeep);
}

void VideoCallView::resizeEvent(QResizeEvent *)
{
    // Neither layer is in a layout of this view, so without these calls they would not follow its
    // size.
    m_remote->setGeometry(rect());
    m_overlay->setGeometry(rect());
}

void VideoCallView::showEvent(QShowEvent *)
{
    // Show events can also arrive when a window is restored, so a tick that is already running is
    // kept.
    if (m_tick.isActive())
        return;
    // Only the status line shows a time: the tick redraws nothing else.
    m_tick = m_container.read(appClockProvider)->periodic(1s, [this] { updateStatus(); });
}

void VideoCallView::hideEvent(QHideEvent *)
{
    m_tick.cancel();
}

void VideoCallView::rebuild()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const VideoCallState state = m_container.read(videoCallControllerProvider)->state();
    // Stays empty without an engine or a call id; both pictures then fall back to their
    // placeholders.
    std::optional<VideoStreams> streams;
    if (const auto engine = m_container.read(videoCallEngineProvider); engine && state.callId)
        streams = engine->streams(*state.callId);
    const QString revision = QString::number(state.streamsRevision);

    if (!state.remoteCameraOn || !streams || !streams->remote) {
        // The line appears only when the other camera is off. If it is on but its stream has not
        // come, the avatar stands alone. The text is part of the key, so going from one case to
        // the other replaces the widget.
        const QString text = state.remoteCameraOn ? QString() : l10n.videoOtherCameraOff();
        replaceRemote(QStringLiteral("no-picture:") + text,
                      [this, text] { return noPicture(m_remoteName, text); });
    } else {
        // The revision ties the surface to its streams: going from 3 to 4 changes the key from
        // "remote-3" to "remote-4" and builds a new surface. An unrelated change, such as muting,
        // leaves the key and the running surface alone.
        const QString identity = QStringLiteral("remote-") + revision;
        replaceRemote(identity, [identity, stream = streams->remote] {
            auto *surface = new VideoSurface(stream, false);
            surface->setObjectName(identity);
            return surface;
        });
    }

    if (!state.cameraOn || !streams || !streams->local) {
        const bool cameraOn = state.cameraOn;
        replaceOwn(
            cameraOn ? QStringLiteral("waiting") : QStringLiteral("off"),
            [cameraOn, text = l10n.videoCameraOff()] { return ownPlaceholder(cameraOn, text); });
    } else {
        const QString identity = QStringLiteral("local-") + revision;
        const bool mirror = state.frontCamera;
        // Mirroring is fixed when the surface is built, so it belongs in the key. At revision 3,
        // going from the front to the back camera changes "local-3:mirrored" to "local-3" and
        // replaces the surface. The object name leaves the suffix out.
        replaceOwn(identity + (mirror ? QStringLiteral(":mirrored") : QString()),
                   [identity, mirror, stream = streams->local] {
                       auto *surface = new VideoSurface(stream, mirror);
                       surface->setObjectName(identity);
                       return surface;
                   });
    }
    m_weakNote->setVisible(state.weakLink);
    rebuildButtons();
    updateStatus();
}

// Calls make() only for a new key. The stored key starts empty and the callers' keys never are, so
// the first call always builds something. The old widget is deleted before its successor is made.
void VideoCallView::replaceRemote(const QString &key, const std::function<QWidget *()> &make)
{
    if (key == m_remoteKey)
        return;
    m_remoteKey = key;
    while (QLayoutItem *item = m_remote->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_remote->layout()->addWidget(make());
}

// Follows the same key rule as replaceRemote(), but OwnPicture deletes the old content, and here
// the new widget is made first. The "You" label is renewed along with it.
void VideoCallView::replaceOwn(const QString &key, const std::function<QWidget *()> &make)
{
    if (key == m_ownKey)
        return;
    m_ownKey = key;
    static_cast<OwnPicture *>(m_own)->setContent(make(), AppLocalizations::of(this).videoYou());
}

// Replaces the whole row from the current video and phone states, without comparing keys. A button
// therefore never has to update itself: its press changes a controller, and the resulting state
// brings a new row.
void VideoCallView::rebuildButtons()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const VideoCallState video = m_container.read(videoCallControllerProvider)->state();
    const PhoneState phone = m_container.read(phoneControllerProvider)->state();
    // Buttons removed below live on until the event loop deletes them, so their callbacks hold
    // guarded pointers instead of relying on the controllers still existing.
    QPointer<VideoCallController> videoController(m_container.read(videoCallControllerProvider));
    QPointer<PhoneController> phoneController(m_container.read(phoneControllerProvider));

    while (QLayoutItem *item = m_buttons->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // The old button may be the one whose press led here: it goes after this event.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const auto add = [this](const QString &name, VideoButton *button) {
        button->setObjectName(name);
        m_buttons->addWidget(button);
    };
    // This stretch and the one at the end keep the buttons centred, whether there are four or, on
    // mobile, five.
    m_buttons->addStretch();
    add(QStringLiteral("video-microphone"),
        new VideoButton(phone.isMuted ? glyph::micOff : lucide::mic,
                        phone.isMuted ? l10n.videoUnmuteMicrophone() : l10n.videoMuteMicrophone(),
                        phone.isMuted, false, [phoneController] {
                            if (phoneController)
                                phoneController->toggleMute();
                        }));
    // Active here means the camera is off, so the inverted look marks the muted state just as it
    // does for the microphone.
    add(QStringLiteral("video-camera"),
        new VideoButton(video.cameraOn ? glyph::video : glyph::videoOff,
                        video.cameraOn ? l10n.videoTurnCameraOff() : l10n.videoTurnCameraOn(),
                        !video.cameraOn, false, [videoController] {
                            if (videoController)
                                videoController->toggleCamera();
                        }));
    if (m_mobile) {
        // Left empty while the camera is off, which makes VideoButton disable itself. The button
        // keeps its place, so the row does not shift when the camera is toggled.
        std::function<void()> switching;
        if (video.cameraOn)
            switching = [videoController] {
                if (videoController)
                    unawaited(videoController->switchCamera(), ignoreTaskError);
            };
        add(QStringLiteral("video-switch-camera"),
            new VideoButton(glyph::switchCamera, l10n.videoSwitchCamera(), false, false,
                            std::move(switching)));
    }
    add(QStringLiteral("video-back-to-voice"),
        new VideoButton(lucide::phone, l10n.videoBackToVoice(), false, false, [videoController] {
            if (videoController)
                unawaited(videoController->backToVoice(), ignoreTaskError);
        }));
    add(QStringLiteral("video-end-call"),
        new VideoButton(lucide::phoneOff, l10n.videoEndCall(), false, true, [phoneController] {
            if (phoneController)
                phoneController->hangUp();
        }));
    m_buttons->addStretch();
}

// Runs on each tick and at the end of each rebuild. Before the call has a connection time it shows
// "00:00"; afterwards the time is computed from that moment and the app clock, so a late or missed
// tick adds no lasting error.
void VideoCallView::updateStatus()
{
    const PhoneState phone = m_container.read(phoneControllerProvider)->state();
    const QString elapsed =
        phone.connectedAt
            ? formatElapsed(*phone.connectedAt, m_container.read(appClockProvider)->now())
            : QStringLiteral("00:00");
    m_status->setText(AppLocalizations::of(this).videoStatus(elapsed));
}

} // namespace halvestra
