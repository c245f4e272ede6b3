/*
 * Turns key presses into one raw number string and derives the visible state from it. type,
 * deleteLast and clear change m_number and then call refresh, which formats the number, looks it
 * up among colleagues and clients and sets up both buttons. Changes to the contact lists and to
 * whether a call can be placed arrive through container subscriptions and end in the same refresh.
 * A resize that alters the key size replaces the keypad together with its call and delete buttons,
 * so pointers from the accessors hold only until the next rebuild.
 */
#include "app/screens/call/dialer_screen.h"

#include "app/screens/call/call_glyphs.h"
#include "app/screens/call/dialer_button.h"
#include "app/screens/call/keypad.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/contacts/directory_lists.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace halvestra {

namespace {

// These four values build the page layout and also enter maxKeyFor, so the computed key size
// matches the space that is really left.
constexpr int kDisplayHeight = 88;
constexpr int kDisplayGap = 18;
constexpr int kTopMargin = 24;
constexpr int kBottomMargin = 16;

// Drops everything but digits, so "+49 (30) 12" becomes "493012". Numbers that differ only in
// spacing, punctuation or a leading "+" compare as equal, while "0049" and "+49" stay different.
QString digitsOf(const QString &text)
{
    static const QRegularExpression nonDigits(QStringLiteral("\\D"));
    QString digits = text;
    digits.remove(nonDigits);
    return digits;
}

} // namespace

DialerScreen::DialerScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_scroll(new QScrollArea(this))
    , m_page(new QWidget)
{
    setObjectName(QStringLiteral("dialer-screen"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    m_page->setParent(m_scroll->viewport());
    auto *column = new QVBoxLayout(m_page);
    column->setContentsMargins(20, kTopMargin, 20, kBottomMargin);
    column->setSpacing(0);

    auto *display = new QWidget;
    // The block keeps its height when the match or hint line appears or goes, so the keypad below
    // does not jump while the user types.
    display->setFixedHeight(kDisplayHeight);
    auto *lines = new QVBoxLayout(display);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    m_display = new PbxText;
    m_display->setObjectName(QStringLiteral("dialer-number"));
    m_display->setFixedHeight(40);
    m_display->setAlignment(Qt::AlignHCenter);
    m_display->setScaleDown(true);
    m_display->setMaxLines(1);
    setPbxAccessibleRole(m_display, PbxAccessibleRole::liveRegion);
    lines->addWidget(m_display);
    m_match = new PbxText;
    m_match->setObjectName(QStringLiteral("dialer-match"));
    m_match->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
    m_match->setAlignment(Qt::AlignHCenter);
    m_match->setMaxLines(1);
    lines->addWidget(m_match);
    m_hint = new QWidget;
    m_hint->setObjectName(QStringLiteral("dialer-company-number"));
    auto *hintRow = new QHBoxLayout(m_hint);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(6);
    hintRow->addStretch();
    hintRow->addWidget(
        new PbxIcon(lucide::info, 14, [](const PbxTheme &t) { return t.colors.textMuted; }));
    auto *hintText = new PbxText(l10n.dialerCompanyNumber());
    hintText->setStyleFn([](const PbxTheme &t) {
        return t.text.bodySmall.resized(13, 18).withColor(t.colors.textMuted);
    });
    hintText->setMaxLines(1);
    hintText->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    hintRow->addWidget(hintText, 1);
    hintRow->addStretch();
    lines->addWidget(m_hint);
    lines->addStretch();
    column->addWidget(display);
    column->addSpacing(kDisplayGap);
    m_keypadSlot = new QWidget;
    auto *slotLayout = new QVBoxLayout(m_keypadSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_keypadSlot);
    column->addStretch();
    m_scroll->setWidget(m_page);
    // QScrollArea::setWidget switches the page's background fill on, so it has to be switched off
    // after that call, not before.
    m_page->setAutoFillBackground(false);

    // The refresh at the end of the constructor needs the current value; the subscription below
    // stores later changes.
    m_canDial = container.read(phoneControllerProvider)->state().canDial();
    container.select(
        this, phoneControllerProvider, [](const PhoneState &s) { return s.canDial(); },
        [this](bool canDial) {
            m_canDial = canDial;
            refresh();
        });
    container.watch(this, teamProvider,
                    [this](const AsyncValue<QList<TeamMember>> &) { refresh(); });
    container.watch(this, clientContactsProvider,
                    [this](const AsyncValue<QList<ClientContact>> &) { refresh(); });
    rebuildKeypad();
    refresh();
}

// Five key rows and four gaps of 12 share what the display and margins leave. A height of 500
// gives (500 - 146 - 48) / 5 = 61. At 600 the result 81 is cut to 72, and at 400 the result 41 is
// raised to 52, in which case the page scrolls.
int DialerScreen::maxKeyFor(int height)
{
    const int reserved = kDisplayHeight + kDisplayGap + kTopMargin + kBottomMargin;
    return std::clamp((height - reserved - 4 * 12) / 5, Keypad::kSmallestKey, 72);
}

std::optional<QString> DialerScreen::matchOf(const AppLocalizations &l10n, const QString &number,
                                             const QList<TeamMember> &team,
                                             const QList<ClientContact> &clients)
{
    const QString digits = digitsOf(number);
    // Input such as "*" or "#" has no digits. Without this exit it would match the first contact
    // whose number is also empty of digits.
    if (digits.isEmpty())
        return std::nullopt;
    for (const TeamMember &member : team) {
        if (!member.self && digitsOf(member.primaryNumber) == digits)
            return member.displayName;
    }
    for (const ClientContact &client : clients) {
        if (digitsOf(client.phoneNumber) == digits)
            return l10n.dialerClientMatch(client.displayName);
    }
    return std::nullopt;
}

// Signs do not count towards the length: "+123456" has six digits and gives false, "1234567" gives
// true.
bool DialerScreen::showsCompanyNumber(const QString &number)
{
    return digitsOf(number).size() > 6;
}

void DialerScreen::type(const QString &key)
{
    m_number += key;
    refresh();
}

// Chopping an empty string changes nothing, so no check is needed here.
void DialerScreen::deleteLast()
{
    m_number.chop(1);
    refresh();
}

void DialerScreen::clear()
{
    m_number.clear();
    refresh();
}

void DialerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Despite its name m_keypadHeight holds a key size. Comparing sizes spares a rebuild when only
    // the width changes or when the limit stays put, as it does for heights from 554 up, which
    // give 72.
    if (maxKeyFor(height()) != m_keypadHeight)
        rebuildKeypad();
}

void DialerScreen::rebuildKeypad()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_keypadHeight = maxKeyFor(height());
    // Deletion waits for the event loop, so the old keypad is hidden at once to keep it from
    // showing beside the new one. Its call and delete buttons are its children and go with it;
    // m_call and m_delete are replaced below.
    if (m_keypad) {
        m_keypad->hide();
        m_keypad->deleteLater();
    }
    m_call = new DialerButton(DialerButton::Kind::call, lucide::phone, l10n.dialerCall());
    m_call->setObjectName(QStringLiteral("dialer-call"));
    connect(m_call, &QAbstractButton::clicked, this, [this] {
        if (m_number.isEmpty())
            return;
        // The raw number is dialled, not the formatted text on display.
        auto calling = m_container.read(phoneControllerProvider)->call(m_number);
        unawaited(std::move(calling), ignoreTaskError);
    });
    auto *erase = new DialerButton(DialerButton::Kind::erase, call_glyph::backspace,
                                   l10n.dialerDeleteDigit());
    erase->setObjectName(QStringLiteral("dialer-delete"));
    connect(erase, &QAbstractButton::clicked, this, [this] { deleteLast(); });
    // A hold clears the whole number. The release that ends it emits no click, so deleteLast does
    // not run as well.
    connect(erase, &DialerButton::longPressed, this, [this] { clear(); });
    m_delete = erase;
    // The blank widget fills the first cell of the fifth row, which puts the call button under "0"
    // and delete under "#". The keypad becomes the parent of all three.
    m_keypad = new Keypad([this](const QString &key) { type(key); }, false,
                          {new QWidget, m_call, erase}, m_keypadHeight, m_keypadSlot);
    m_keypadSlot->layout()->addWidget(m_keypad);
    refresh();
}

void DialerScreen::refresh()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    if (m_number.isEmpty()) {
        m_display->setText(l10n.dialerEnterNumber());
        m_display->setStyleFn([](const PbxTheme &t) {
            return t.text.titleLarge.withWeight(400).withColor(t.colors.textSubtle);
        });
    } else {
        m_display->setText(formatPhoneNumber(m_number));
        m_display->setStyleFn([](const PbxTheme &t) {
            PbxTextStyle style = t.text.headlineMedium.resized(32, 40).withWeight(500);
            style.letterSpacing = -0.4;
            return style;
        });
    }
    m_display->setAccessibleName(m_display->text());
    // A list that is still loading has no value and counts as empty; its subscription runs refresh
    // again when it changes.
    const AsyncValue<QList<TeamMember>> team = m_container.read(teamProvider);
    const AsyncValue<QList<ClientContact>> clients =
        m_container.read(clientContactsProvider)->state();
    // A list that failed contributes nothing, even with an older value kept.
    const QList<TeamMember> colleagues =
        team.hasError() ? QList<TeamMember>() : team.value.value_or(QList<TeamMember>());
    const QList<ClientContact> book = clients.hasError()
                                          ? QList<ClientContact>()
                                          : clients.value.value_or(QList<ClientContact>());
    const std::optional<QString> match = matchOf(l10n, m_number, colleagues, book);
    m_match->setText(match.value_or(QString()));
    m_match->setVisible(match.has_value());
    m_hint->setVisible(showsCompanyNumber(m_number));
    // The subscriptions are set up before the first keypad exists, so both buttons are checked for
    // null.
    if (m_call)
        m_call->setEnabled(m_canDial && !m_number.isEmpty());
    if (m_delete)
        m_delete->setVisible(!m_number.isEmpty());
}

} // namespace halvestra
