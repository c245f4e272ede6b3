/*
 * Builds the dock from the phone state: each change the watch reports replaces the old widgets
 * with a fresh incoming, consultation or call body. Call buttons such as Answer or End call only
 * send a command to the phone controller, and the dock follows once the new state comes back. What
 * must outlast a rebuild, the start of a consultation and the open panel, is kept in members and
 * not in widgets. Between rebuilds a one-second tick rewrites just the clock labels. Opening a
 * panel rebuilds directly, since that choice is not part of the phone state.
 */
#include "app/desktop/desktop_call_dock.h"

#include "app/desktop/desktop_call_panel.h"
#include "app/desktop/desktop_dock_control.h"
#include "app/desktop/sound_device_picker.h"
#include "app/screens/call/call_glyphs.h"
#include "app/screens/call/live_call_status.h"
#include "design/pbx_avatar.h"
#include "design/pbx_button.h"
#include "design/pbx_colors.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/phone/elapsed_time.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_messages.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// True from dialing the transfer target until the transfer status is idle again. The purpose has
// to be checked too, because adding a person to the call runs through the same transfer statuses.
bool transferConsultation(const PhoneState &phone)
{
    return phone.transferStatus != TransferStatus::idle &&
           phone.consultationPurpose == ConsultationPurpose::transfer;
}

// The conference twin of transferConsultation(). The two can't both be true, as the purpose has
// one value; this one keeps the call body on show and adds a line to it.
bool addingPerson(const PhoneState &phone)
{
    return phone.transferStatus != TransferStatus::idle &&
           phone.consultationPurpose == ConsultationPurpose::conference;
}

bool hasLetter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// The label is made without a parent; the layout it is added to gives it one, and so an owner.
PbxText *brandText(const QString &text, bool strong = false)
{
    auto *label = new PbxText(text);
    label->setMaxLines(1);
    // One line cut with an ellipsis: it never widens the dock.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The style is a function of the theme, so colours are not fixed when the label is made. The
    // flag is captured by value because the function outlives this call.
    label->setStyleFn([strong](const PbxTheme &t) {
        return (strong ? t.text.titleSmall : t.text.bodySmall)
            .withColor(strong ? t.colors.onBrand : t.colors.onBrandMuted);
    });
    return label;
}

// Unlike brandText(), this sets no one-line limit, as an error cut short could lose its point.
PbxText *warningLine(const QString &text)
{
    auto *label = new PbxText(text);
    label->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.brandWarning); });
    return label;
}

// The avatar (from 220 px on), a title with an optional subtitle, and an optional trailing
// block of at most 112 px.
QWidget *who(const QString &title, const std::optional<QString> &subtitle,
             const std::optional<QString> &avatarName, QWidget *trailing)
{
    // Shared by the three bodies. Without an avatar name the square shows a phone icon, so callers
    // pass a name only when they have a real one, not a number.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("dock-who"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *avatar = new PbxAvatar(40);
    avatar->setSquare(true);
    avatar->setTone(PbxAvatarTone::onBrand);
    if (avatarName)
        avatar->setName(*avatarName);
    else
        avatar->setIcon(lucide::phone);
    layout->addWidget(avatar);
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setAlignment(Qt::AlignVCenter);
    auto *titleText = brandText(title, true);
    titleText->setObjectName(QStringLiteral("dock-title"));
    texts->addWidget(titleText);
    if (subtitle) {
        auto *sub = brandText(*subtitle);
        sub->setObjectName(QStringLiteral("dock-subtitle"));
        texts->addWidget(sub);
    }
    // Stretch 1 hands the texts all the width that the avatar and the trailing block leave.
    layout->addLayout(texts, 1);
    if (trailing) {
        // As wide as its widest line (up to 112 px): the title gives way, the status does not.
        trailing->setMaximumWidth(112);
        trailing->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        layout->addWidget(trailing);
    }
    return row;
}

} // namespace

DesktopCallDock::DesktopCallDock(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("desktop-call-dock"));
    setAccessibleName(AppLocalizations::of(parent ? parent : this).desktopDockLabel());
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 14, 16, 16);
    m_column->setSpacing(10);
    // The stretch stays the last item: rebuild() inserts the content above it, so the body keeps
    // to the top when the dock is taller than it needs.
    m_column->addStretch(1);
    container.watch(this, phoneControllerProvider, [this](const PhoneState &) { rebuild(); });
    // The returned timer is kept in a member because the callback uses this dock and must not go
    // on ticking without it.
    m_clock =
        container.read(appClockProvider)->periodic(std::chrono::seconds(1), [this] { tick(); });
    rebuild();
}

DesktopCallDock::~DesktopCallDock() = default;

QAbstractButton *DesktopCallDock::control(const QString &name) const
{
    // Searches the current content, not the whole dock: replaced content is still a child of the
    // dock until its deferred deletion and holds controls of the same names. A control from the
    // result is good only until the next rebuild, so look it up again and don't store it.
    return m_content ? m_content->findChild<QAbstractButton *>(QStringLiteral("dock-") + name)
                     : nullptr;
}

void DesktopCallDock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(path, pbxColorsOf(this).brand);
}

QString DesktopCallDock::clockText(const PhoneState &phone) const
{
    // Not connected yet: the clock label stays but is blank.
    if (!phone.connectedAt)
        return {};
    return desktopElapsed(*phone.connectedAt, m_container.read(appClockProvider)->now());
}

// Updates texts in place. Rebuilding every second instead would replace a button between its press
// and its release and lose the click.
void DesktopCallDock::tick()
{
    const PhoneState phone = m_container.read(phoneControllerProvider)->state();
    const QDateTime now = m_container.read(appClockProvider)->now();
    // Both labels are weak pointers and belong to different bodies, so either can be null here
    // once its content has been deleted.
    if (m_clockLabel)
        m_clockLabel->setText(clockText(phone));
    // The start time is checked as well, because a waiting label from replaced content can still
    // exist for a moment after the consultation has ended and the time was reset.
    if (m_waitingClock && m_consultationSince)
        m_waitingClock->setText(desktopElapsed(*m_consultationSince, now));
}

// Order matters: the consultation start is settled first, then the old content is retired, the new
// body is built, and tick() fills its clocks last.
void DesktopCallDock::rebuild()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const PhoneState phone = m_container.read(phoneControllerProvider)->state();
    // The start is taken at the first rebuild that sees the consultation and kept through later
    // ones. If dialing begins at 10:00:00 and the colleague picks up at 10:00:20, the rebuild at
    // pickup leaves 10:00:00 in place and the client's waiting time reads 20 seconds, not zero.
    // Any other state clears it, so the next consultation starts afresh.
    if (!transferConsultation(phone))
        m_consultationSince.reset();
    else if (!m_consultationSince)
        m_consultationSince = m_container.read(appClockProvider)->now();

    const std::optional<QString> number =
        phone.remoteNumber ? std::optional<QString>(formatPhoneNumber(*phone.remoteNumber))
                           : std::nullopt;
    // The title falls back from the remote name to the formatted number and then to the text for
    // an unknown number, so it is there even when the phone state carries neither.
    const QString name =
        phone.remoteName.value_or(number.value_or(l10n.desktopCallUnknownNumber()));

    if (m_content) {
        // Hidden at once, as deletion comes later and both contents would otherwise show together
        // and share the space.
        m_content->hide();
        // Deletion is deferred because a rebuild can start inside a click on one of these buttons:
        // the keypad control calls openPanelOf(), which rebuilds while that control is still
        // handling its click. Deleting it right away would leave the click running in a destroyed
        // object.
        m_content->deleteLater();
    }
    auto *content = new QWidget(this);
    m_content = content;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Ringing is tested first and wins over a consultation. Adding a person matches neither of the
    // first two tests and falls through to the call body.
    if (phone.status == PhoneStatus::incoming) {
        m_body = Body::incoming;
        column->addWidget(incomingBody(phone, name, number));
    } else if (transferConsultation(phone)) {
        m_body = Body::consultation;
        column->addWidget(consultationBody(phone, name));
    } else {
        m_body = Body::call;
        column->addWidget(callBody(phone, name, number));
    }
    // Errors are added after the body, so they show under whichever body is up. A transfer error
    // and a phone error can stand together, the transfer one on top.
    if (phone.transferError) {
        QString line;
        switch (*phone.transferError) {
        case TransferError::holdFailed:
            line = l10n.desktopDockHoldFailed();
            break;
        case TransferError::transferFailed:
            line = l10n.desktopDockTransferFailed();
            break;
        case TransferError::addFailed:
            line = l10n.desktopDockAddFailed();
            break;
        case TransferError::conferenceFailed:
            line = l10n.desktopDockConferenceFailed();
            break;
        }
        auto *error = warningLine(line);
        error->setObjectName(QStringLiteral("dock-transfer-error"));
        column->addWidget(error);
    }
    if (phone.error) {
        auto *error = warningLine(phoneErrorMessage(l10n, *phone.error));
        error->setObjectName(QStringLiteral("dock-phone-error"));
        column->addWidget(error);
    }
    // Only the call body gets End call: the incoming body has Decline, and the consultation body
    // has its own ways out.
    if (m_body == Body::call) {
        auto *end = new DesktopDockButton(
            l10n.desktopDockEndCall(), [](const PbxColors &c) { return c.brandDanger; },
            [this] { m_container.read(phoneControllerProvider)->hangUp(); });
        end->setObjectName(QStringLiteral("dock-end-call"));
        column->addWidget(end);
    }
    m_column->insertWidget(0, content);
    // The new clock labels start empty; without this they would stay blank until the next tick, up
    // to a second.
    tick();
}

// Builds the ringing view. The buttons look the controller up when clicked, and the view changes
// only when the phone state leaves incoming.
QWidget *DesktopCallDock::incomingBody(const PhoneState &phone, const QString &name,
                                       const std::optional<QString> &number)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("dock-incoming"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *header = brandText(l10n.desktopCallNoticeTitle());
    header->setObjectName(QStringLiteral("dock-header"));
    column->addWidget(header);
    // With no remote name the title already shows the number, so the subtitle is left out and the
    // number doesn't appear twice.
    column->addWidget(
        who(name, phone.remoteName ? number : std::nullopt, phone.remoteName, nullptr));
    auto *buttons = new QHBoxLayout;
    auto *decline = new DesktopDockButton(
        l10n.desktopCallDecline(), [](const PbxColors &c) { return c.brandDanger; },
        [this] { m_container.read(phoneControllerProvider)->reject(); });
    decline->setObjectName(QStringLiteral("dock-decline"));
    auto *answer = new DesktopDockButton(
        l10n.desktopCallAnswer(), [](const PbxColors &c) { return c.brandSuccess; },
        [this] {
            unawaited(m_container.read(phoneControllerProvider)->answer(), ignoreTaskError);
        });
    answer->setObjectName(QStringLiteral("dock-answer"));
    // Equal stretch keeps both buttons the same width whatever the length of their labels.
    buttons->addWidget(decline, 1);
    buttons->addWidget(answer, 1);
    column->addLayout(buttons);
    return body;
}

// Two people appear here: the transfer target, whom the user is consulting, heads the view, while
// name is the client of the first call, who waits on hold in the box below.
QWidget *DesktopCallDock::consultationBody(const PhoneState &phone, const QString &name)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("dock-consultation"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *header = brandText(l10n.desktopDockConsultationTitle());
    header->setObjectName(QStringLiteral("dock-header"));
    column->addWidget(header);
    const QString target = phone.transferTarget.value_or(QString());
    // The text for transferring is the default and is replaced while dialing or talking, so it is
    // what remains for completing.
    QString status = l10n.desktopDockConsultTransferring();
    if (phone.transferStatus == TransferStatus::dialing)
        status = l10n.desktopDockConsultRinging();
    else if (phone.transferStatus == TransferStatus::consulting)
        status = l10n.desktopDockConsultTalking();
    // A target with a letter is taken as a name for the avatar; a dialled number such as "204"
    // gets the phone icon.
    column->addWidget(who(target, status,
                          hasLetter(target) ? std::optional<QString>(target) : std::nullopt,
                          nullptr));

    auto *waiting = new QWidget;
    waiting->setObjectName(QStringLiteral("dock-waiting"));
    // Auto-fill paints the palette colour of the background role, so the box needs this flag, the
    // Base role and the changed Base colour together. The colour is read now and holds until the
    // next rebuild.
    waiting->setAutoFillBackground(true);
    waiting->setBackgroundRole(QPalette::Base);
    {
        QPalette fill = waiting->palette();
        fill.setColor(QPalette::Base, pbxColorsOf(this).brandFill);
        waiting->setPalette(fill);
    }
    auto *waitingColumn = new QVBoxLayout(waiting);
    waitingColumn->setContentsMargins(12, 8, 12, 8);
    waitingColumn->setSpacing(2);
    waitingColumn->addWidget(brandText(l10n.desktopDockClientWaiting(), true));
    waitingColumn->addWidget(brandText(l10n.desktopDockClientOnHold(name)));
    auto *clock = brandText(QString(), true);
    clock->setObjectName(QStringLiteral("dock-waiting-clock"));
    // Kept so that tick() can write the waiting time, counted from m_consultationSince.
    m_waitingClock = clock;
    waitingColumn->addWidget(clock);
    column->addWidget(waiting);

    // The click handlers below hold this bare pointer, so the controller must live at least as
    // long as the buttons do.
    PhoneController *controller = m_container.read(phoneControllerProvider);
    // The buttons follow the transfer status: dialing offers just the way back, consulting offers
    // connect and back, and completing offers neither, as the transfer is already being carried
    // out.
    if (phone.transferStatus == TransferStatus::consulting) {
        auto *connect = new DesktopDockButton(
            l10n.desktopDockConnectClient(), [](const PbxColors &c) { return c.brandSuccess; },
            [controller] { controller->completeConsultation(); });
        connect->setObjectName(QStringLiteral("dock-connect-client"));
        column->addWidget(connect);
    }
    if (phone.transferStatus != TransferStatus::completing) {
        auto *back = new DesktopDockButton(
            l10n.desktopDockBackToClient(), [](const PbxColors &c) { return c.brandFill; },
            [controller] { controller->cancelConsultation(); });
        back->setObjectName(QStringLiteral("dock-back-to-client"));
        column->addWidget(back);
    }
    auto *footer = new PbxText(l10n.desktopDockConsultFooter());
    footer->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.onBrandMuted); });
    column->addWidget(footer);
    return body;
}

// Serves every status but incoming, so it also covers a call that is still being set up. In that
// case the clock is blank and the controls that need a connected call get no action.
QWidget *DesktopCallDock::callBody(const PhoneState &phone, const QString &name,
                                   const std::optional<QString> &number)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("dock-call"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const bool connected = phone.status == PhoneStatus::inCall;
    const bool adding = addingPerson(phone);

    // The progress label covers the statuses before and after the connected call; once in a call,
    // held or connected says more and replaces it.
    QString status = callProgressLabel(l10n, phone.status);
    if (connected)
        status = phone.isHeld ? l10n.desktopDockOnHold() : l10n.desktopDockConnected();
    auto *trailing = new QWidget;
    auto *trailingColumn = new QVBoxLayout(trailing);
    trailingColumn->setContentsMargins(0, 0, 0, 0);
    trailingColumn->setSpacing(0);
    auto *clock = brandText(QString(), true);
    clock->setObjectName(QStringLiteral("dock-clock"));
    clock->setAlignment(Qt::AlignRight);
    m_clockLabel = clock;
    trailingColumn->addWidget(clock);
    auto *statusText = new LiveCallStatusText(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.onBrandMuted); },
        Qt::AlignRight);
    statusText->setObjectName(QStringLiteral("dock-status"));
    // The flag is true only for a connected call that isn't on hold.
    statusText->setStatus(status, connected && !phone.isHeld);
    trailingColumn->addWidget(statusText);
    column->addWidget(
        who(name, phone.remoteName ? number : std::nullopt, phone.remoteName, trailing));

    if (phone.isMuted) {
        auto *muted = new PbxText(l10n.desktopDockMutedStrip());
        muted->setObjectName(QStringLiteral("dock-muted"));
        muted->setStyleFn(
            [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.brandWarning); });
        column->addWidget(muted);
    }
    PhoneController *controller = m_container.read(phoneControllerProvider);
    // While a person is being added the first call stays in view, with this line telling whom it
    // is for. Cancel goes away at completing, when the calls are being merged.
    if (adding) {
        auto *line = new QHBoxLayout;
        const bool completing = phone.transferStatus == TransferStatus::completing;
        auto *text = brandText(
            completing ? l10n.desktopDockMerging()
                       : l10n.desktopDockAdding(phone.transferTarget.value_or(QString())));
        text->setObjectName(QStringLiteral("dock-adding"));
        line->addWidget(text, 1);
        if (!completing) {
            auto *cancel = new PbxButton(PbxButtonKind::text, l10n.desktopDockCancel());
            cancel->setObjectName(QStringLiteral("dock-cancel-adding"));
            connect(cancel, &PbxButton::clicked, this,
                    [controller] { controller->cancelConsultation(); });
            line->addWidget(cancel);
        }
        column->addLayout(line);
    }

    // An empty function stands for "not available now", so each control's condition sits next to
    // its action in the list below.
    const auto when = [](bool enabled, std::function<void()> action) {
        return enabled ? std::move(action) : std::function<void()>();
    };
    // Makes the click handler for one panel; the panel is captured by value since the handler runs
    // long after this function returns.
    const auto panel = [this](DesktopDockPanel which) {
        return [this, which] { openPanelOf(which); };
    };
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    // Mute, keypad and hold need a connected call; transfer and add also need that no person is
    // being added, as both would start another consultation. So in a connected call with an add
    // under way the first three work and those two don't. Sound has no condition, since choosing a
    // device doesn't depend on the call.
    const QList<DesktopDockControl *> controls{
        new DesktopDockControl(call_glyph::mute(phone.isMuted),
                               phone.isMuted ? l10n.desktopDockMuted() : l10n.desktopDockMute(),
                               phone.isMuted ? l10n.desktopDockUnmute() : l10n.desktopDockMute(),
                               when(connected, [controller] { controller->toggleMute(); }),
                               phone.isMuted, false),
        new DesktopDockControl(call_glyph::keypad, l10n.desktopDockKeypad(),
                               l10n.desktopDockKeypad(),
                               when(connected, panel(DesktopDockPanel::keypad)), false,
                               m_openPanel == DesktopDockPanel::keypad),
        new DesktopDockControl(call_glyph::hold(phone.isHeld),
                               phone.isHeld ? l10n.desktopDockResume() : l10n.desktopDockHold(),
                               phone.isHeld ? l10n.desktopDockResume() : l10n.desktopDockHold(),
                               when(connected, [controller] { controller->toggleHold(); }),
                               phone.isHeld, false),
        new DesktopDockControl(call_glyph::transfer, l10n.desktopDockTransfer(),
                               l10n.desktopDockTransfer(),
                               when(connected && !adding, panel(DesktopDockPanel::transfer)), false,
                               m_openPanel == DesktopDockPanel::transfer),
        new DesktopDockControl(call_glyph::userPlus, l10n.desktopDockAdd(),
                               l10n.desktopDockAddPerson(),
                               when(connected && !adding, panel(DesktopDockPanel::add)), false,
                               m_openPanel == DesktopDockPanel::add),
        new DesktopDockControl(
            call_glyph::volume, l10n.desktopDockSound(), l10n.desktopDockSound(),
            [this] { unawaited(showSoundDevicePicker(m_container, this), ignoreTaskError); }, false,
            false),
    };
    // Must keep the order of the controls above, as the two lists are matched by index and
    // control() finds a button by these names.
    const QStringList names{QStringLiteral("mute"), QStringLiteral("keypad"),
                            QStringLiteral("hold"), QStringLiteral("transfer"),
                            QStringLiteral("add"),  QStringLiteral("sound")};
    for (int i = 0; i < controls.size(); ++i) {
        controls[i]->setObjectName(QStringLiteral("dock-") + names[i]);
        // Three to a row: index 4, "add", lands in row 1, column 1, the middle of the second row.
        grid->addWidget(controls[i], i / 3, i % 3);
    }
    column->addLayout(grid);
    return body;
}

// Marks the panel's control as selected, then opens the panel without blocking; showPanel() takes
// the mark off again.
void DesktopCallDock::openPanelOf(DesktopDockPanel panel)
{
    // An error from an earlier attempt would otherwise stay in the dock beside the new one.
    m_container.read(phoneControllerProvider)->clearTransferError();
    m_openPanel = panel;
    // Needed even if clearing the error already caused a rebuild, because m_openPanel was not yet
    // set then and no phone state change announces it.
    rebuild();
    auto showing = showPanel(QPointer<DesktopCallDock>(this), &m_container, panel);
    unawaited(std::move(showing), ignoreTaskError);
}

// Static, with a weak pointer to the dock, because the dock can be destroyed while the panel is
// open and this coroutine would then resume with a dangling this.
QCoro::Task<void> DesktopCallDock::showPanel(QPointer<DesktopCallDock> dock,
                                             ProviderContainer *container, DesktopDockPanel panel)
{
    auto showing = showDesktopCallPanel(*container, dock, panel);
    co_await std::move(showing);
    // Checked after the wait and before any member is touched; with the dock gone there is no
    // control left to unmark.
    if (!dock)
        co_return;
    dock->m_openPanel.reset();
    // The mark is drawn from m_openPanel only when the controls are built, so clearing it doesn't
    // show until this rebuild.
    dock->rebuild();
}

} // namespace halvestra
