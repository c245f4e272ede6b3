/*
 * Shows whether the phone is ready and dials from a field or an on-screen keypad. The constructor
 * builds the parts once; after that layOut() arranges them from the keypad and dialer flags, and
 * follow() sets the status line and what is enabled from the phone and sign-in state. Keys edit
 * the field through press(), while the field's submit signal and both call buttons end in dial().
 * Switching the keypad hides and shows parts rather than rebuilding them, so typed text stays.
 */
#include "app/desktop_shell/desktop_phone_dock.h"

#include "app/desktop_shell/desktop_dock_field.h"
#include "app/shell/phone_status_banner.h"
#include "design/desktop_chrome.h"
#include "design/desktop_icon_button.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_button.h"
#include "design/pbx_dot.h"
#include "design/pbx_icon.h"
#include "design/pbx_snack_dialog.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/auth/sign_in_status.h"
#include "features/contacts/directory_lists.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_messages.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"
#include "runtime/text/search_folding.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace halvestra {

namespace {

// Also the minimum height of the wide call button, so it matches the keys above it.
constexpr int kKeyHeight = 44;

// One keypad key: its text at 18 px on the muted fill.
class DockKey : public QAbstractButton
{
public:
    DockKey(const QString &key, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(key);
        setUpPbxPaintedButton(this, key);
        setFixedHeight(kKeyHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Replaces the button's own drawing, so the pressed fill and the dimmed ink of a disabled key
    // have to be chosen here.
    void paintEvent(QPaintEvent *) override
    {
        const PbxTheme &theme = pbxThemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const qreal radius = desktopControlRadius(this);
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, isDown() ? theme.colors.border : theme.colors.muted);
        const QColor ink = isEnabled() ? theme.colors.text : theme.colors.textSubtle;
        paintPbxLine(painter, QRectF(rect()), text(),
                     theme.text.titleLarge.resized(18, 24).withWeight(500).withColor(ink),
                     Qt::AlignCenter);
    }
};

// The note on the muted fill under the status banner.
class MutedNote : public QWidget
{
public:
    MutedNote(const QString &text, QWidget *parent)
        : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        auto *label = new PbxText(text, this);
        label->setStyleFn(
            [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
        row->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const qreal radius = desktopControlRadius(this);
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, pbxColorsOf(this).muted);
    }
};

// Tells dial() whether to search names or call a number. One letter of any script is enough: "+1
// 23" is a number, "Anna 2" a name.
bool hasLetter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

} // namespace

DesktopPhoneDock::DesktopPhoneDock(ProviderContainer &container, bool keypadOpen, bool showDialer,
                                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_keypad(keypadOpen)
    , m_showDialer(showDialer)
{
    setObjectName(QStringLiteral("phone-dock"));
    const AppLocalizations &l10n = AppLocalizations::of(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    m_ready = new QWidget(this);
    m_ready->setObjectName(QStringLiteral("dock-ready"));
    auto *readyRow = new QHBoxLayout(m_ready);
    readyRow->setContentsMargins(0, 0, 0, 0);
    readyRow->setSpacing(8);
    readyRow->addWidget(new PbxDot(
                            8, [](const PbxTheme &t) { return t.colors.successStrong; }, m_ready),
                        0, Qt::AlignVCenter);
    auto *readyText = new PbxText(l10n.phoneReadyForCalls(), m_ready);
    readyText->setMaxLines(1);
    // Its own width first; the number beside it takes what is left and is cut first.
    readyText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    readyText->setStyleFn([](const PbxTheme &t) { return t.text.bodySmall.withWeight(600); });
    readyRow->addWidget(readyText, 0, Qt::AlignVCenter);
    m_ownNumber = new PbxText(QString(), m_ready);
    m_ownNumber->setMaxLines(1);
    m_ownNumber->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    readyRow->addWidget(m_ownNumber, 1, Qt::AlignVCenter);
    // A change of state is read out.
    setPbxAccessibleRole(m_ready, PbxAccessibleRole::liveRegion);
    status->addWidget(m_ready, 1);
    m_banner = new PhoneStatusBanner(container, this);
    status->addWidget(m_banner, 1);
    m_toggle = new DesktopIconButton(
        lucide::grid3x3, QString(), [this] { toggleKeypad(); }, 18, this);
    m_toggle->setObjectName(QStringLiteral("dock-keypad-toggle"));
    m_toggle->setForeground([](const PbxTheme &t) { return t.colors.textMuted; });
    status->addWidget(m_toggle, 0, Qt::AlignVCenter);
    // Takes the toggle's place when that is hidden: it has no width, but keeps the status row at
    // least 20 px high.
    m_toggleSpace = new QWidget(this);
    m_toggleSpace->setFixedSize(0, 20);
    status->addWidget(m_toggleSpace);
    column->addLayout(status);

    // The 8 px gap belongs to this wrapper, so hiding the note removes the gap as well.
    m_note = new QWidget(this);
    auto *noteColumn = new QVBoxLayout(m_note);
    noteColumn->setContentsMargins(0, 8, 0, 0);
    noteColumn->addWidget(new MutedNote(l10n.desktopDockPbxNote(), m_note));
    m_note->setObjectName(QStringLiteral("dock-pbx-note"));
    column->addWidget(m_note);

    // Field, call buttons and keypad share this parent, so a column without the dialer hides them
    // all with one call.
    m_dialPart = new QWidget(this);
    m_dialColumn = new QVBoxLayout(m_dialPart);
    m_dialColumn->setSpacing(0);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    m_field = new DesktopDockField(m_dialPart);
    connect(m_field, &DesktopDockField::submitted, this, [this] { dial(); });
    fieldRow->addWidget(m_field, 1);
    m_roundCall = new PbxButton(PbxButtonKind::filled, QString(), m_dialPart);
    m_roundCall->setObjectName(QStringLiteral("dock-call"));
    m_roundCall->setGlyph(lucide::phone);
    m_roundCall->setFixedSize(36, 36);
    m_roundCall->setToolTip(l10n.historyCall());
    m_roundCall->setAccessibleName(l10n.historyCall());
    connect(m_roundCall, &PbxButton::clicked, this, [this] { dial(); });
    fieldRow->addWidget(m_roundCall);
    m_dialColumn->addLayout(fieldRow);

    m_pad = new QWidget(m_dialPart);
    auto *padColumn = new QVBoxLayout(m_pad);
    padColumn->setContentsMargins(0, 12, 0, 0);
    padColumn->setSpacing(0);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    const QStringList keys{"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};
    for (int i = 0; i < keys.size(); ++i) {
        auto *key = new DockKey(keys.at(i), m_pad);
        // The click handler keeps its own copy, because the key list is gone once the constructor
        // returns.
        const QString text = keys.at(i);
        connect(key, &QAbstractButton::clicked, this, [this, text] { press(text); });
        // Rows of three, read left to right: "0" has index 10 and lands in row 3, column 1,
        // between "*" and "#".
        grid->addWidget(key, i / 3, i % 3);
        m_keys.append(key);
    }
    padColumn->addLayout(grid);
    // 8 px below the last row, then 4 px.
    padColumn->addSpacing(12);
    m_wideCall = new PbxButton(PbxButtonKind::filled, l10n.historyCall(), m_pad);
    m_wideCall->setObjectName(QStringLiteral("dock-call-wide"));
    m_wideCall->setGlyph(lucide::phone);
    m_wideCall->setMinimumHeightOverride(kKeyHeight);
    connect(m_wideCall, &PbxButton::clicked, this, [this] { dial(); });
    padColumn->addWidget(m_wideCall);
    padColumn->addSpacing(12);
    auto *hint = new PbxText(l10n.desktopDockKeyboardHint(), m_pad);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    padColumn->addWidget(hint);
    m_dialColumn->addWidget(m_pad);
    column->addWidget(m_dialPart);

    // Both this watch and the next end in follow(), which needs the phone state and the sign-in
    // status together. They are registered after the parts are built, because follow() touches
    // most of them.
    container.watch(this, phoneControllerProvider, [this](const PhoneState &s) { follow(s); });
    container.watch(this, signInStatusProvider, [this](const SignInStatus &) {
        follow(m_container.read(phoneControllerProvider)->state());
    });
    // Watched so the team is loaded and kept live while the dock is shown.
    container.watch(this, teamProvider, [](const AsyncValue<QList<TeamMember>> &) {});
    // Applied once by hand, so the first look does not depend on a watch reporting the current
    // value.
    layOut();
    follow(container.read(phoneControllerProvider)->state());
}

void DesktopPhoneDock::setInputs(bool, bool showDialer)
{
    // The first argument is left unused: applying it here would undo the user's own toggle
    // whenever a new view hands in its inputs.
    if (showDialer == m_showDialer)
        return;
    m_showDialer = showDialer;
    layOut();
}

void DesktopPhoneDock::toggleKeypad()
{
    m_keypad = !m_keypad;
    layOut();
}

// Derives visibility, hints and margins from m_keypad and m_showDialer, so a change to either flag
// must be followed by a call here. follow() handles the status widgets and the enabled states
// instead, so neither undoes the other's work.
void DesktopPhoneDock::layOut()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_dialPart->setVisible(m_showDialer);
    m_toggle->setVisible(m_showDialer);
    m_toggleSpace->setVisible(!m_showDialer);
    m_toggle->setToolTip(m_keypad ? l10n.desktopDockHideKeypad() : l10n.desktopDockShowKeypad());
    // The toggle shows only an icon, so a screen reader needs the same words as the tooltip.
    m_toggle->setAccessibleName(m_toggle->toolTip());
    // 14 px above the status while the keypad is open, 12 otherwise (the slot gives 12).
    layout()->setContentsMargins(0, m_showDialer && m_keypad ? 2 : 0, 0, 0);
    m_dialColumn->setContentsMargins(0, m_keypad ? 12 : 10, 0, 0);
    m_field->setKeypad(m_keypad,
                       m_keypad ? l10n.dialerEnterNumber() : l10n.desktopDockNumberOrName());
    // The two call buttons trade places: the wide one sits inside the pad, so opening the pad
    // shows it and hides the round one.
    m_roundCall->setVisible(!m_keypad);
    m_pad->setVisible(m_keypad);
}

// Sets every dependent widget again from the full state, so it can be called repeatedly and for
// either source of change.
void DesktopPhoneDock::follow(const PhoneState &phone)
{
    // An error outranks the status: a state that says ready but carries an error still shows the
    // banner.
    const bool ready = !phone.error && phone.status == PhoneStatus::ready;
    m_ready->setVisible(ready);
    m_banner->setVisible(!ready);
    // The check can come back without an answer, which counts as no; the note needs a definite
    // yes.
    m_note->setVisible(!ready && pbxConnectionError(phone.error).value_or(false));
    const SignInStatus signIn = m_container.read(signInStatusProvider)->state();
    const bool signedIn = signIn.phase == SignInPhase::signedIn;
    // Emptied when nobody is signed in, so the previous number does not linger in the hidden
    // label.
    m_ownNumber->setText(signedIn ? formatPhoneNumber(signIn.primaryNumber) : QString());
    m_ownNumber->setVisible(signedIn && !signIn.primaryNumber.isEmpty());
    // One flag gates the field, both call buttons and the keys. The keypad toggle is left out, so
    // the pad can still be opened and closed when dialling is not possible.
    m_canDial = phone.canDial();
    m_field->setEnabled(m_canDial);
    m_roundCall->setEnabled(m_canDial);
    m_wideCall->setEnabled(m_canDial);
    for (QAbstractButton *key : m_keys)
        key->setEnabled(m_canDial);
}

PbxButton *DesktopPhoneDock::callButton() const
{
    // Goes by the keypad flag alone; without the dialer the button returned lies in the hidden
    // dial part.
    return m_keypad ? m_wideCall : m_roundCall;
}

bool DesktopPhoneDock::showsReadyLine() const
{
    // isVisible() would also be false while the dock or its window is not shown; isHidden() looks
    // at this widget's own flag.
    return !m_ready->isHidden();
}

void DesktopPhoneDock::press(const QString &key)
{
    QLineEdit *edit = m_field->edit();
    const QString text = edit->text();
    // Start and length mark the range to replace, and a length of 0 makes it a plain insert. With
    // "23" selected in "1234", start is 1 and length 2, so pressing "9" gives "194" with the
    // cursor at 2.
    int start = edit->cursorPosition();
    int length = 0;
    if (edit->hasSelectedText()) {
        // The cursor can be at either end of a selection, so its start is asked for separately.
        start = edit->selectionStart();
        length = int(edit->selectedText().size());
    }
    start = std::clamp(start, 0, int(text.size()));
    edit->setText(QString(text).replace(start, length, key));
    // Must come after setText(), which moves the cursor to the end of the text.
    edit->setCursorPosition(start + int(key.size()));
}

void DesktopPhoneDock::dial()
{
    // Trimmed before the test, so a field holding only spaces counts as blank.
    const QString text = m_field->edit()->text().trimmed();
    if (text.isEmpty())
        return;
    PhoneCalls *calls = m_container.read(phoneCallsProvider).get();
    if (hasLetter(text)) {
        // A team without a value yet counts as empty, so the search finds nobody instead of
        // waiting.
        const QList<TeamMember> team =
            m_container.read(teamProvider).value.value_or(QList<TeamMember>{});
        // The first match in the team's order wins, even when several colleagues match. The user's
        // own entry is passed over.
        const auto found = std::find_if(team.cbegin(), team.cend(), [&](const TeamMember &m) {
            return !m.self && searchMatches(text, m.displayName, m.primaryNumber);
        });
        if (found == team.cend()) {
            showPbxSnack(this, AppLocalizations::of(this).desktopSearchNothing());
            // Leaves before the field is cleared, so the text stays there to be corrected.
            return;
        }
        calls->call(found->primaryNumber, found->displayName);
    } else {
        // The number is passed on as typed, inner spaces included, and with no name.
        calls->call(text, QString());
    }
    m_field->edit()->clear();
}

} // namespace halvestra
