/*
 * Shows a running call in the compact window and keeps it current along two paths. render()
 * rewrites everything when the phone, the sign-in or the language changes, while a one-second
 * timer runs renderClock() alone, since the mere passing of time changes no provider state. Both
 * read the present state from the container. The handlers for Mute, Hold and End call only ask the
 * phone controller, and render() sets the new look once the state has changed; the keypad and
 * transfer buttons lead to the main window instead.
 */
#include "app/desktop/desktop_mini_call.h"

#include "app/desktop/call_window_button.h"
#include "app/desktop/call_window_seams.h"
#include "app/desktop/mini_toggle.h"
#include "app/desktop/own_number.h"
#include "app/screens/call/call_glyphs.h"
#include "app/screens/call/caller_label.h"
#include "design/desktop_chrome.h"
#include "design/desktop_drag_area.h"
#include "design/desktop_icon_button.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_avatar.h"
#include "design/pbx_colors.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/auth/auth_controller.h"
#include "features/phone/elapsed_time.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_messages.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "runtime/clock/app_clock_provider.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

namespace halvestra {

namespace {

using namespace std::chrono_literals;

constexpr int kHeaderHeight = 36;
constexpr int kGap = 14;
// Room for the macOS title-bar buttons on the left and its balance on the right.
constexpr int kMacLeftGap = 74;
constexpr int kMacRightGap = 46;
constexpr int kAvatarSize = 44;
constexpr int kDotSize = 7;

// A rounded box filled with a theme colour.
class FilledBox : public QWidget
{
public:
    using Fill = std::function<QColor(const PbxColors &)>;
    FilledBox(Fill fill, qreal radius)
        : m_fill(std::move(fill))
        , m_radius(radius)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without this the painter's default pen would draw a dark outline around the box.
        painter.setPen(Qt::NoPen);
        // The fill is asked for at each paint with the colours of the moment, so the box keeps no
        // colour that could go stale.
        painter.setBrush(m_fill(pbxColorsOf(this)));
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    Fill m_fill;
    qreal m_radius;
};

PbxText *brandText(qreal size, int weight, bool muted, Qt::Alignment alignment)
{
    auto *text = new PbxText;
    text->setStyleFn([size, weight, muted](const PbxTheme &t) {
        // Tabular figures are all equally wide, so the clock does not shift sideways as its digits
        // change.
        return t.text.bodyMedium.resized(size, size * 1.35)
            .withWeight(weight)
            .withColor(muted ? t.colors.onBrandMuted : t.colors.onBrand)
            .tabular();
    });
    text->setMaxLines(1);
    text->setAlignment(alignment);
    return text;
}

} // namespace

DesktopMiniCall::DesktopMiniCall(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("desktop-mini-call"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const bool mac = isMacDesktop(this);

    auto *strip = new QWidget;
    strip->setFixedHeight(kHeaderHeight);
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(mac ? kMacLeftGap : kGap, 0, 0, 0);
    stripRow->setSpacing(0);
    m_line = brandText(12, 500, true, Qt::AlignCenter);
    m_openMain =
        new DesktopIconButton(lucide::monitor, l10n.desktopMiniOpenMain(), [this] { openMain(); });
    m_openMain->setObjectName(QStringLiteral("mini-open-main"));
    m_openMain->setForeground([](const PbxTheme &t) { return t.colors.onBrand; });
    stripRow->addWidget(m_line, 1);
    stripRow->addSpacing(mac ? kMacRightGap : kGap);
    stripRow->addWidget(m_openMain);

    m_avatar = new PbxAvatar(kAvatarSize);
    m_avatar->setTone(PbxAvatarTone::onBrand);
    m_title = brandText(15, 600, false, Qt::AlignLeft);
    m_number = brandText(12, 400, true, Qt::AlignLeft);
    auto *who = new QVBoxLayout;
    who->setSpacing(1);
    who->addStretch();
    who->addWidget(m_title);
    who->addWidget(m_number);
    who->addStretch();
    m_clock = brandText(15, 600, false, Qt::AlignRight);
    // A radius of half the side makes the box a circle: 7 / 2.0 is 3.5, whereas 7 / 2 in whole
    // numbers would give 3.
    m_dot = new FilledBox([](const PbxColors &c) { return c.brandSuccess; }, kDotSize / 2.0);
    m_dot->setFixedSize(kDotSize, kDotSize);
    m_status = brandText(12, 400, true, Qt::AlignRight);
    // The clock and the status keep their width; the caller's name gives way.
    for (PbxText *fixed : {m_clock, m_status})
        fixed->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Only the status is a live region. The clock changes every second, and announcing it would
    // drown out everything else.
    setPbxAccessibleRole(m_status, PbxAccessibleRole::liveRegion);
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(5);
    // Pushes the dot and the status to the right edge, under the right-aligned clock; the status
    // stays there when the dot is hidden.
    statusRow->addStretch();
    statusRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    statusRow->addWidget(m_status);
    auto *time = new QVBoxLayout;
    time->setSpacing(1);
    time->addStretch();
    time->addWidget(m_clock);
    time->addLayout(statusRow);
    time->addStretch();
    auto *caller = new QHBoxLayout;
    caller->setSpacing(10);
    caller->addWidget(m_avatar, 0, Qt::AlignVCenter);
    caller->addLayout(who, 1);
    caller->addLayout(time);

    // The strip is shown and hidden as a whole with its text, and while hidden it takes no room in
    // the column.
    m_mutedStrip = new FilledBox([](const PbxColors &c) { return c.brandWarningSoft; }, 8);
    auto *mutedRow = new QHBoxLayout(m_mutedStrip);
    mutedRow->setContentsMargins(10, 4, 10, 4);
    m_mutedText = new PbxText;
    m_mutedText->setStyleFn([](const PbxTheme &t) {
        return t.text.bodySmall.withColor(t.colors.brandWarning).withWeight(500);
    });
    m_mutedText->setMaxLines(1);
    mutedRow->addWidget(m_mutedText);

    // Turns null if the controller is destroyed, which the three handlers below check before each
    // call.
    QPointer<PhoneController> phone = container.read(phoneControllerProvider);
    // The toggles start with the look for "off"; the render() at the end of the constructor puts
    // in the real state, so a window opened on a call that is already muted or held is right from
    // the start.
    m_mute = new MiniToggle(call_glyph::mute(false), l10n.desktopMiniMute(), false);
    m_mute->setObjectName(QStringLiteral("mini-mute"));
    connect(m_mute, &QAbstractButton::clicked, this, [phone] {
        if (phone)
            phone->toggleMute();
    });
    m_hold = new MiniToggle(call_glyph::hold(false), l10n.desktopMiniHold(), false);
    m_hold->setObjectName(QStringLiteral("mini-hold"));
    connect(m_hold, &QAbstractButton::clicked, this, [phone] {
        if (phone)
            phone->toggleHold();
    });
    m_keypad = new MiniToggle(call_glyph::keypad, l10n.desktopMiniKeypad(), false);
    m_keypad->setObjectName(QStringLiteral("mini-keypad"));
    connect(m_keypad, &QAbstractButton::clicked, this, [this] { openMain(); });
    m_transfer = new MiniToggle(call_glyph::transfer, l10n.desktopMiniTransfer(), false);
    m_transfer->setObjectName(QStringLiteral("mini-transfer"));
    connect(m_transfer, &QAbstractButton::clicked, this, [this] { openMain(); });
    m_end = new CallWindowButton(
        l10n.desktopMiniEndCall(), [](const PbxColors &c) { return c.brandDanger; },
        MiniToggle::side);
    m_end->setObjectName(QStringLiteral("mini-end"));
    connect(m_end, &QAbstractButton::clicked, this, [phone] {
        if (phone)
            phone->hangUp();
    });
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (MiniToggle *toggle : {m_mute, m_hold, m_keypad, m_transfer})
        buttons->addWidget(toggle);
    // Only End call has a stretch, so it takes the width the four toggles leave over.
    buttons->addWidget(m_end, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kGap, 0, kGap, 12);
    column->setSpacing(8);
    column->addWidget(new DesktopDragArea(strip));
    column->addLayout(caller, 1);
    column->addWidget(m_mutedStrip);
    column->addLayout(buttons);

    container.watch(this, phoneControllerProvider, [this](const PhoneState &) { render(); });
    container.watch(this, authControllerProvider, [this](const AuthState &) { render(); });
    container.watch(this, localeControllerProvider, [this](const LocaleState &) { render(); });
    // The callback uses this, so it must not run once the widget is gone; the timer's handle is a
    // member and ends with it.
    m_tick = container.read(appClockProvider)->periodic(1s, [this] { renderClock(); });
    // Has to come last, as it touches every widget made above.
    render();
}

void DesktopMiniCall::openMain()
{
    // Read at each click, and it may hold no function, in which case the click does nothing.
    if (auto open = m_container.read(desktopOpenMainProvider))
        open();
}

void DesktopMiniCall::render()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const PhoneState &state = m_container.read(phoneControllerProvider)->state();
    const std::optional<QString> own = ownNumber(m_container);
    // Without an own number the label is emptied, not hidden: it still fills the row and so keeps
    // the main-window button at the right edge.
    m_line->setText(own ? l10n.desktopMiniLine(*own) : QString());

    m_title->setText(callerLabel(l10n, state));
    const std::optional<QString> numberLine = callerNumberLine(state);
    m_number->setText(numberLine.value_or(QString()));
    // Hiding the empty line lets the stretches centre the name alone beside the avatar.
    m_number->setVisible(numberLine.has_value());
    showCallerOn(m_avatar, state);

    // A muted call is still connected; a held one tells how to go on.
    QString status;
    if (state.isMuted)
        status = l10n.desktopMiniConnected();
    else if (state.isHeld)
        status = l10n.desktopMiniResume();
    else if (state.status == PhoneStatus::inCall)
        status = l10n.desktopMiniConnected();
    else
        status = callProgressLabel(l10n, state.status);
    // render() also runs for changes that leave the status as it was, and announcing each time
    // would repeat the same words to a screen reader. Muting a connected call is one: the text is
    // desktopMiniConnected() before and after, so nothing is said.
    if (status != m_status->text()) {
        m_status->setText(status);
        announcePbxChange(m_status);
    }
    // The dot stands for a conversation that can go on right now: a muted call keeps it, while a
    // held one or one not yet connected does not.
    m_dot->setVisible(state.status == PhoneStatus::inCall && !state.isHeld);

    m_mutedText->setText(l10n.desktopMiniMutedStrip());
    m_mutedStrip->setVisible(state.isMuted);
    // The look shows the present state but the label names what the next click does, so a muted
    // call reads "unmute".
    m_mute->set(call_glyph::mute(state.isMuted),
                state.isMuted ? l10n.desktopMiniUnmute() : l10n.desktopMiniMute(), state.isMuted);
    m_hold->set(call_glyph::hold(state.isHeld),
                state.isHeld ? l10n.desktopMiniResume() : l10n.desktopMiniHold(), state.isHeld);
    // Neither of these two ever looks switched on; they are set again only so that their labels
    // follow the language.
    m_keypad->set(call_glyph::keypad, l10n.desktopMiniKeypad(), false);
    m_transfer->set(call_glyph::transfer, l10n.desktopMiniTransfer(), false);
    m_openMain->setToolTip(l10n.desktopMiniOpenMain());
    m_end->setText(l10n.desktopMiniEndCall());
    // Qt keeps the accessible name apart from the text, so a change of language has to set both.
    m_end->setAccessibleName(l10n.desktopMiniEndCall());
    // Without this a newly connected call would show no time until the next tick, up to a second
    // later.
    renderClock();
}

// The time is worked out from connectedAt on every run instead of being counted up, so a late or
// missed tick leaves no lasting error. Before the call connects the clock is empty.
void DesktopMiniCall::renderClock()
{
    const PhoneState &state = m_container.read(phoneControllerProvider)->state();
    m_clock->setText(state.connectedAt ? desktopElapsed(*state.connectedAt,
                                                        m_container.read(appClockProvider)->now())
                                       : QString());
}

QString DesktopMiniCall::lineLabel() const
{
    return m_line->text();
}

QString DesktopMiniCall::title() const
{
    return m_title->text();
}

QString DesktopMiniCall::numberLine() const
{
    // render() empties and hides the label together, so a hidden line reads as an empty string
    // here.
    return m_number->isHidden() ? QString() : m_number->text();
}

QString DesktopMiniCall::clock() const
{
    return m_clock->text();
}

QString DesktopMiniCall::status() const
{
    return m_status->text();
}

bool DesktopMiniCall::showsMutedStrip() const
{
    // Asks for the strip's own hidden flag, so the answer holds even while the window is not on
    // screen.
    return !m_mutedStrip->isHidden();
}

bool DesktopMiniCall::showsConnectedDot() const
{
    return !m_dot->isHidden();
}

void DesktopMiniCall::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), pbxColorsOf(this).brand);
}

} // namespace halvestra
