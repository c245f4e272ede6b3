/*
 * Builds the card's widgets once, then keeps their texts in step with provider state. Changes to
 * the phone, the sign-in, the contacts, the history and the language all lead to the same
 * render(), which reads the present state afresh instead of using the value it is handed, so the
 * order in which they arrive does not matter. Decline and Answer only ask the phone controller to
 * act, and the card follows when the phone state changes. Silencing is the exception: the card
 * remembers it itself, for as long as it lives.
 */
#include "app/desktop/desktop_incoming_card.h"

#include "app/desktop/call_window_button.h"
#include "app/desktop/call_window_seams.h"
#include "app/desktop/own_number.h"
#include "app/screens/call/caller_label.h"
#include "design/desktop_chrome.h"
#include "design/desktop_drag_area.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_avatar.h"
#include "design/pbx_colors.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/auth/auth_controller.h"
#include "features/contacts/directory_lists.h"
#include "features/history/call_party.h"
#include "features/history/desktop_history_controller.h"
#include "features/history/history_call.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"
#include "l10n/locale_controller.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock.h"
#include "runtime/clock/app_clock_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

constexpr int kGap = 14;
constexpr int kMarkSize = 16;
constexpr int kAvatarSize = 52;
// Room for the macOS title-bar buttons at the start of the header strip.
constexpr int kMacHeaderInset = 58;

PbxText *brandText(qreal size, int weight, bool muted, QWidget *parent)
{
    auto *text = new PbxText(QString(), parent);
    // The lambda copies size, weight and muted, since the label keeps it after this function has
    // returned and its parameters are gone.
    text->setStyleFn([size, weight, muted](const PbxTheme &t) {
        return t.text.bodyMedium.resized(size, size * 1.35)
            .withWeight(weight)
            .withColor(muted ? t.colors.onBrandMuted : t.colors.onBrand);
    });
    text->setMaxLines(1);
    return text;
}

} // namespace

DesktopIncomingCard::DesktopIncomingCard(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("desktop-incoming-card"));

    auto *strip = new QWidget;
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(isMacDesktop(this) ? kMacHeaderInset : 0, 0, 0, 0);
    stripRow->setSpacing(6);
    auto *mark = new QLabel(strip);
    mark->setPixmap(
        QPixmap(QStringLiteral(":/assets/brand/halvestra-mark.png"))
            .scaled(kMarkSize, kMarkSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Scaling with the aspect ratio kept can give a pixmap narrower or lower than 16 px; the fixed
    // size holds the square in the row all the same.
    mark->setFixedSize(kMarkSize, kMarkSize);
    setPbxAccessibleRole(mark, PbxAccessibleRole::hidden);
    m_product = brandText(12, 600, false, strip);
    m_header = brandText(12, 400, true, strip);
    m_now = brandText(12, 400, true, strip);
    // The short marks keep their width; the header gives way.
    for (PbxText *mark : {m_product, m_now})
        mark->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    stripRow->addWidget(mark);
    stripRow->addWidget(m_product);
    stripRow->addWidget(m_header, 1);
    stripRow->addWidget(m_now);

    m_avatar = new PbxAvatar(kAvatarSize);
    m_avatar->setTone(PbxAvatarTone::onBrand);
    // Made without a parent: Qt gives these labels the card as parent once the caller row joins
    // the column layout below.
    m_title = brandText(17, 600, false, nullptr);
    m_numberLine = brandText(13, 400, true, nullptr);
    m_lastLine = brandText(13, 400, true, nullptr);
    for (PbxText *live : {m_title, m_numberLine, m_lastLine})
        setPbxAccessibleRole(live, PbxAccessibleRole::liveRegion);
    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    // The stretches above and below keep the lines centred beside the avatar, also when render()
    // hides the number or the last call.
    who->addStretch();
    who->addWidget(m_title);
    who->addWidget(m_numberLine);
    who->addWidget(m_lastLine);
    who->addStretch();
    auto *caller = new QHBoxLayout;
    caller->setSpacing(12);
    caller->addWidget(m_avatar, 0, Qt::AlignVCenter);
    caller->addLayout(who, 1);

    const AppLocalizations &l10n = AppLocalizations::of(this);
    // A QPointer turns null when the controller is destroyed, so a late click on either button
    // does nothing instead of calling into a dead object.
    QPointer<PhoneController> phone = container.read(phoneControllerProvider);
    m_decline = new CallWindowButton(
        l10n.desktopCardDecline(), [](const PbxColors &c) { return c.brandDanger; }, 40);
    m_decline->setObjectName(QStringLiteral("card-decline"));
    connect(m_decline, &QAbstractButton::clicked, this, [phone] {
        if (phone)
            phone->reject();
    });
    m_answer = new CallWindowButton(
        l10n.desktopCardAnswer(), [](const PbxColors &c) { return c.brandSuccess; }, 40);
    m_answer->setObjectName(QStringLiteral("card-answer"));
    connect(m_answer, &QAbstractButton::clicked, this, [phone] {
        if (!phone)
            return;
        // The click handler does not wait for the task, and hands its failure to ignoreTaskError;
        // what the card shows next comes from the phone state alone.
        auto answering = phone->answer();
        unawaited(std::move(answering), ignoreTaskError);
    });
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(m_decline, 1);
    buttons->addWidget(m_answer, 1);

    m_hint = brandText(12, 400, true, nullptr);
    m_silence = new CallWindowButton(
        l10n.desktopCardSilence(), [](const PbxColors &c) { return c.brandFill; }, 28);
    m_silence->setObjectName(QStringLiteral("card-silence"));
    connect(m_silence, &QAbstractButton::clicked, this, [this] {
        if (m_silenced)
            return;
        // Set before stop() is called, so a render() set off by it already shows the button
        // disabled. Nothing sets it back to false: a card for a new call must be a new object to
        // offer silencing again.
        m_silenced = true;
        if (auto stop = m_container.read(desktopRingStopProvider))
            stop();
        // m_silenced is a plain member that no provider reports, so the card has to be redrawn by
        // hand here.
        render();
    });
    m_silence->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    auto *footer = new QHBoxLayout;
    footer->addWidget(m_hint, 1);
    footer->addWidget(m_silence);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kGap, 8, kGap, 12);
    column->setSpacing(10);
    column->addWidget(new DesktopDragArea(strip));
    column->addLayout(caller, 1);
    column->addLayout(buttons);
    column->addLayout(footer);

    container.watch(this, phoneControllerProvider, [this](const PhoneState &) { render(); });
    container.watch(this, authControllerProvider, [this](const AuthState &) { render(); });
    container.watch(this, clientContactsProvider,
                    [this](const AsyncValue<QList<ClientContact>> &) { render(); });
    // Watching the desktop history keeps it loaded, and reloading, while the card shows.
    container.watch(this, desktopHistoryProvider,
                    [this](const DesktopHistoryState &) { render(); });
    container.watch(this, localeControllerProvider, [this](const LocaleState &) { render(); });
    // Most labels were made empty, so they are filled now rather than at the first change. It
    // comes last because render() touches every widget made above.
    render();
}

// Rewrites every text on each run and keeps nothing from the run before, so it may be called at
// any time and any number of times once the constructor has made the widgets.
void DesktopIncomingCard::render()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const PhoneState &state = m_container.read(phoneControllerProvider)->state();
    // While the answer is under way both buttons are off, so a second press can neither answer
    // again nor reject the call. They come back if the status leaves answering while the card
    // still shows.
    const bool answering = state.status == PhoneStatus::answering;
    // A caller without a number gives an empty string here, which isClient() and lastCallLine()
    // both take as "unknown".
    const QString digits = numberDigits(state.remoteNumber.value_or(QString()));

    m_title->setText(callerLabel(l10n, state));
    showCallerOn(m_avatar, state);

    const std::optional<QString> numberLine = callerNumberLine(state);
    QString number;
    // The client mark is joined on without a space, so any separator has to come from the
    // translated text. Without a number line the mark is not shown at all.
    if (numberLine)
        number = *numberLine + (isClient(digits) ? l10n.desktopCardClient() : QString());
    m_numberLine->setText(number);
    m_numberLine->setVisible(numberLine.has_value());
    const QString last = lastCallLine(digits);
    m_lastLine->setText(last);
    m_lastLine->setVisible(!last.isEmpty());

    m_product->setText(l10n.appTitle());
    const std::optional<QString> own = ownNumber(m_container);
    m_header->setText(own ? l10n.desktopCardIncomingTo(formatPhoneNumber(*own))
                          : l10n.phoneIncomingCall());
    m_now->setText(l10n.desktopCardNow());
    m_decline->setText(l10n.desktopCardDecline());
    m_answer->setText(l10n.desktopCardAnswer());
    m_decline->setEnabled(!answering);
    m_answer->setEnabled(!answering);
    m_hint->setText(l10n.desktopCardAnswerHint(isMacDesktop(this)));
    m_silence->setText(l10n.desktopCardSilence());
    m_silence->setEnabled(!m_silenced);
    announcePbxChange(m_title);
    update();
}

bool DesktopIncomingCard::isClient(const QString &callerDigits) const
{
    // Without this check a contact whose own number has no digits would match a caller who
    // withholds theirs.
    if (callerDigits.isEmpty())
        return false;
    const auto &book = m_container.read(clientContactsProvider)->state();
    // As long as there is no list the caller counts as no client; the watch on the contacts runs
    // render() again when one arrives.
    if (!book.value)
        return false;
    for (const ClientContact &client : *book.value) {
        if (numberDigits(client.phoneNumber) == callerDigits)
            return true;
    }
    return false;
}

// Takes the first answered call with the same digits and stops there, so it names the latest one
// only while the history lists the newest first. Gives an empty string, which hides the line, when
// there is no number, no history or no match.
QString DesktopIncomingCard::lastCallLine(const QString &callerDigits) const
{
    if (callerDigits.isEmpty())
        return {};
    const DesktopHistoryState &history = m_container.read(desktopHistoryProvider)->state();
    if (!history.calls)
        return {};
    for (const HistoryCall &call : *history.calls) {
        if (!call.answered || numberDigits(call.counterparty) != callerDigits)
            continue;
        const AppLocalizations &l10n = AppLocalizations::of(this);
        // Both times are turned to local time before their dates are compared, so "today" follows
        // the user's calendar and not UTC. A call at 23:30 seen at 00:10 is thus shown with its
        // date, though only 40 minutes have passed.
        const QDateTime started = call.startedAt.toDateTime().toLocalTime();
        const QDateTime now = m_container.read(appClockProvider)->now().toLocalTime();
        const QString time = formatSkeleton(l10n, started, DateSkeleton::Hm);
        QString line =
            started.date() == now.date()
                ? l10n.desktopCardLastToday(time)
                : l10n.desktopCardLastOn(formatSkeleton(l10n, started, DateSkeleton::MMMd), time);
        // A negative length counts as 0; otherwise -5 would give 0 minutes and -5 seconds. 125
        // gives 2 minutes and 5 seconds.
        const qint64 seconds = std::max<qint64>(call.billableSeconds, 0);
        return line + l10n.desktopCardLastLength(seconds / 60, seconds % 60);
    }
    return {};
}

QString DesktopIncomingCard::header() const
{
    return m_header->text();
}

QString DesktopIncomingCard::title() const
{
    return m_title->text();
}

QStringList DesktopIncomingCard::lines() const
{
    QStringList out;
    for (PbxText *line : {m_numberLine, m_lastLine}) {
        // isHidden() tells whether render() hid the line itself. isVisible() would also be false
        // for a shown line while the card is not on screen.
        if (!line->isHidden())
            out.append(line->text());
    }
    return out;
}

QString DesktopIncomingCard::hint() const
{
    return m_hint->text();
}

// The labels use the theme's on-brand colours, so they need this fill behind them. The colour is
// looked up at each paint and never stored.
void DesktopIncomingCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), pbxColorsOf(this).brand);
}

} // namespace halvestra
