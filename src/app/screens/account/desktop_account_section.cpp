/*
 * Draws the account section from the current provider state and turns button presses into
 * asynchronous actions. rebuild() replaces the whole content widget from the sign-in state, the
 * device list and the content trust, and patches nothing in place. Results come back as flags:
 * setBusy() and the callback in disconnect() set one and schedule m_rebuild, which holds rebuild()
 * as its callback. Actions can outlast the widgets that started them, so what they need is copied
 * or guarded.
 */
#include "app/screens/account/desktop_account_section.h"

#include "app/desktop_shell/availability_options.h"
#include "app/screens/account/account_profile.h"
#include "app/screens/account/device_chip.h"
#include "app/screens/account/paired_device_actions.h"
#include "design/notice.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_group_card.h"
#include "design/pbx_icon.h"
#include "design/pbx_options_dialog.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/presence_mark.h"
#include "features/account/availability.h"
#include "features/account/paired_devices.h"
#include "features/auth/auth_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"
#include "l10n/device_copy.h"
#include "runtime/async/unawaited.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// The button has no parent yet; the caller has to put it in a layout, which gives it one.
PbxButton *compactButton(PbxButtonKind kind, const QString &label)
{
    auto *button = new PbxButton(kind, label);
    button->setSmall(true);
    return button;
}

// Both moments are converted first because the calendar day depends on the zone: 23:30 UTC and
// 00:30 UTC on the next date are one day at UTC+2, as 01:30 and 02:30.
bool sameLocalDay(const QDateTime &a, const QDateTime &b)
{
    return a.toLocalTime().date() == b.toLocalTime().date();
}

} // namespace

// The calendar day decides, not the hours passed: at 00:10 a device last seen at 23:50 shows its
// date, though that was twenty minutes ago.
QString desktopLastSeen(const AppLocalizations &l10n, const QDateTime &lastSeen,
                        const QDateTime &now)
{
    const QDateTime local = lastSeen.toLocalTime();
    return l10n.desktopAccountActive(formatSkeleton(
        l10n, local, sameLocalDay(local, now) ? DateSkeleton::Hm : DateSkeleton::MMMd));
}

QString desktopPairingMoment(const AppLocalizations &l10n, const QDateTime &moment,
                             const QDateTime &now)
{
    const QDateTime local = moment.toLocalTime();
    const QString time = formatSkeleton(l10n, local, DateSkeleton::Hm);
    if (sameLocalDay(local, now))
        return l10n.momentTodayAt(time);
    // Reached for a moment on any other day, later ones included; the separator is fixed and does
    // not come from the translations.
    return formatSkeleton(l10n, local, DateSkeleton::MMMd) + QStringLiteral(", ") + time;
}

DesktopAccountSection::DesktopAccountSection(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_rebuild(this, [this] { rebuild(); })
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("desktop-account-section"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_rebuild.watch(container);
    // The first build is direct, so content() is set when the constructor returns. It needs
    // m_layout, which is initialised after m_rebuild by the order of declaration, so rebuild()
    // must not run before the constructor body.
    rebuild();
}

DesktopAccountSection::~DesktopAccountSection() = default;

// The button is greyed out only by the rebuild that follows; until then openAvailability() reads
// the flag itself and ignores a press.
void DesktopAccountSection::setBusy(bool busy)
{
    m_busy = busy;
    m_rebuild.schedule();
}

void DesktopAccountSection::rebuild()
{
    // The old content may hold the button whose click is still being handled, so it is deleted
    // later from the event loop. Pointers to widgets inside it do not survive a rebuild and need a
    // guard if kept.
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("desktop-account-content"));
    m_layout->addWidget(m_content);

    const AuthState &auth = m_container->read(authControllerProvider)->state();
    // When nobody is signed in the content is an empty hidden widget rather than null, and the
    // identity is dereferenced only past this check.
    if (auth.kind != AuthKind::signedIn || !auth.identity) {
        m_content->setVisible(false);
        return;
    }
    const MobileIdentity &identity = *auth.identity;
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const AsyncValue<QList<PairedDevice>> devices =
        m_container->read(pairedDevicesProvider)->state();
    const bool canManage = m_container->read(contentTrustProvider).canManageOthers();

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AccountProfile(identity, 48, m_content));
    column->addSpacing(20);

    // An identity without a person has no availability, so the whole card is left out;
    // openAvailability() makes the same check before it reads the person.
    if (identity.person) {
        const EmployeeAvailability current = identity.person->availability;
        auto *button = new PbxButton(PbxButtonKind::text, availabilityLabel(l10n, current));
        button->setObjectName(QStringLiteral("desktop-account-availability"));
        button->setSmall(true);
        button->setEnabled(!m_busy);
        auto *holder = new QWidget;
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(16, 8, 8, 8);
        row->setSpacing(8);
        row->addWidget(newPbxText(l10n.availabilityTitle(),
                                  [](const PbxTheme &t) { return t.text.bodyLarge; }),
                       1, Qt::AlignVCenter);
        row->addWidget(new PresenceMark(availabilityPresence(current), 10));
        row->addWidget(button);
        row->addWidget(new PbxIcon(lucide::chevronDown, 16,
                                   [](const PbxTheme &t) { return t.colors.textMuted; }));
        connect(button, &PbxButton::clicked, this, [this, button] { openAvailability(button); });
        column->addWidget(new PbxGroupCard({holder}, 16));
        column->addSpacing(24);
    }

    auto *heading = newPbxText(l10n.desktopAccountDevicesOn(identity.primaryNumber),
                               [](const PbxTheme &t) { return t.text.titleSmall; });
    heading->setHeading(true);
    column->addWidget(heading);
    column->addSpacing(10);

    // The error shows only when there is no list at all: if a reading fails while an earlier list
    // is held, the rows stay. With neither a list nor an error, the heading stands alone.
    if (!devices.value && devices.hasError()) {
        column->addWidget(new Notice(DeviceCopy(l10n, true).devicesError(), true));
    } else if (devices.value) {
        // Pending rows are gathered apart and appended last, and both groups keep the order of the
        // list: A pending, B, C pending, D becomes B, D, A, C.
        QList<QWidget *> rows;
        QList<QWidget *> pendingRows;
        for (const PairedDevice &device : *devices.value) {
            const bool pending = isPendingFor(device, canManage);
            (pending ? pendingRows : rows).append(deviceRow(device, pending, canManage));
        }
        rows.append(pendingRows);
        if (!rows.isEmpty()) {
            auto *card = new PbxGroupCard(rows, 48);
            card->setObjectName(QStringLiteral("desktop-account-devices"));
            column->addWidget(card);
        }
    }
    // The flag outlives rebuilds, so the notice stays through unrelated changes until the next
    // confirmed attempt clears it.
    if (m_disconnectFailed) {
        column->addSpacing(8);
        column->addWidget(new Notice(DeviceCopy(l10n, true).deviceDisconnectError(), true));
    }

    column->addSpacing(20);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *signOutButton = compactButton(PbxButtonKind::outlined, l10n.accountSignOut());
    signOutButton->setObjectName(QStringLiteral("desktop-account-sign-out"));
    connect(signOutButton, &PbxButton::clicked, this, &DesktopAccountSection::signOut);
    auto *disconnectButton =
        compactButton(PbxButtonKind::outlined, l10n.accountDisconnectThisComputer());
    disconnectButton->setObjectName(QStringLiteral("desktop-account-disconnect"));
    setPbxDangerLabel(disconnectButton);
    // This class's disconnect() hides the QObject::disconnect overloads, so the member pointer is
    // unambiguous; to drop a signal connection in this class, qualify the call with QObject.
    connect(disconnectButton, &PbxButton::clicked, this, &DesktopAccountSection::disconnect);
    actions->addWidget(signOutButton);
    actions->addWidget(disconnectButton);
    // The buttons get m_content as their parent here, when their layout joins the column.
    column->addLayout(actions);
    column->addStretch(1);
}

// Builds one of three forms: a pending device, tinted and with both Confirm and Disconnect;
// another device with Disconnect alone, if others can be managed; and a row without buttons for
// the rest.
QWidget *DesktopAccountSection::deviceRow(const PairedDevice &device, bool pending,
                                          bool canManageOthers)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *row = new PbxBox(
        [pending](const PbxTheme &t) {
            return pending ? t.colors.warningSoft : QColor(Qt::transparent);
        },
        0);
    row->setObjectName(pending ? QStringLiteral("desktop-account-pending")
                               : QStringLiteral("desktop-account-device"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, pending ? 16 : 12, 12, pending ? 16 : 12);
    layout->setSpacing(12);
    const Qt::Alignment along = pending ? Qt::AlignTop : Qt::AlignVCenter;
    layout->addWidget(
        new PbxIcon(isComputer(device.platform) ? lucide::monitor : lucide::smartphone, 20,
                    [pending](const PbxTheme &t) {
                        return pending ? t.colors.warning : t.colors.textMuted;
                    }),
        0, along);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = newPbxText(pending ? l10n.deviceWaitingForConfirmation(device.name) : device.name,
                             [](const PbxTheme &t) { return t.text.titleSmall; });
    titleRow->addWidget(title);
    if (device.current)
        titleRow->addWidget(new DeviceChip(l10n.accountThisComputer()));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    // The first match wins, so the order matters: pending comes before everything, and a current
    // device that is also limited reads as active now with its version. The last-seen time appears
    // only for a device that is none of these.
    QString subtitle;
    if (pending && device.contentFrom)
        subtitle = l10n.desktopAccountPendingAdded(desktopPairingMoment(l10n, *device.contentFrom));
    else if (pending)
        subtitle = l10n.desktopAccountPendingAsk(device.name);
    else if (device.current)
        subtitle = l10n.accountActiveNow(device.appVersion);
    else if (device.contentAccess == ContentAccess::limited)
        subtitle = l10n.accountContentSincePairing();
    else
        subtitle = l10n.desktopAccountFullAccess(desktopLastSeen(l10n, device.lastSeenAt));
    texts->addWidget(newPbxText(subtitle, [pending](const PbxTheme &t) {
        return t.text.bodySmall.withColor(pending ? t.colors.warning : t.colors.textMuted);
    }));
    layout->addLayout(texts, 1);

    // No busy state here: Disconnect always asks first and both actions re-read the list.
    const auto act = [this, device](auto action) {
        // The device is captured by value because the action runs on after the click, when a
        // rebuild may have removed this row and the list it came from. Both actions share one
        // signature, so one generic lambda serves them.
        unawaited(action(this, *m_container, device), ignoreTaskError);
    };
    if (pending) {
        auto *confirm = compactButton(PbxButtonKind::filled, l10n.deviceConfirm());
        auto *revoke = compactButton(PbxButtonKind::outlined, l10n.deviceDisconnect());
        connect(confirm, &PbxButton::clicked, this, [act] { act(confirmPairedPhone); });
        connect(revoke, &PbxButton::clicked, this, [act] { act(revokePairedPhone); });
        layout->addWidget(confirm, 0, along);
        layout->addWidget(revoke, 0, along);
    } else if (!device.current && canManageOthers) {
        // This device gets no such button in its row; it leaves through disconnect(), which asks a
        // question of its own.
        auto *revoke = compactButton(PbxButtonKind::text, l10n.deviceDisconnect());
        setPbxDangerLabel(revoke);
        connect(revoke, &PbxButton::clicked, this, [act] { act(revokePairedPhone); });
        layout->addWidget(revoke, 0, along);
    }
    return row;
}

// Does nothing while a change is running or without a signed-in person; otherwise it offers the
// options at the anchor and passes a new choice on.
void DesktopAccountSection::openAvailability(QWidget *anchor)
{
    const AuthState &auth = m_container->read(authControllerProvider)->state();
    if (m_busy || auth.kind != AuthKind::signedIn || !auth.identity || !auth.identity->person)
        return;
    // The lambda captures nothing and takes its state as parameters: these are kept in the
    // coroutine frame, while captures would end with the closure when this function returns,
    // before the dialog is answered.
    auto run = [](QPointer<DesktopAccountSection> self, QPointer<QWidget> at,
                  EmployeeAvailability current) -> QCoro::Task<void> {
        const AppLocalizations &l10n = AppLocalizations::of(self);
        PbxOptionsExtras extras;
        extras.anchor = at;
        extras.footnote = l10n.availabilityFootnote();
        auto asking = showPbxOptions(self, availabilityOptions(l10n), current,
                                     l10n.availabilityTitle(), extras);
        const auto chosen = co_await std::move(asking);
        // The section may be deleted while the dialog is open, so self is tested before anything
        // else. Closing without a choice, or picking the value shown when the dialog opened, sends
        // nothing.
        if (!self || !chosen || chosen->value == current)
            co_return;
        // Guarded once more, because the section can also go away while the change itself is
        // running.
        std::function<void(bool)> busy = [self](bool on) {
            if (self)
                self->setBusy(on);
        };
        // A refusal shows nothing: the button keeps the availability the PBX still has.
        auto setting = setDesktopAvailability(*self->m_container, chosen->value, std::move(busy));
        co_await std::move(setting);
    };
    unawaited(run(QPointer<DesktopAccountSection>(this), QPointer<QWidget>(anchor),
                  auth.identity->person->availability),
              ignoreTaskError);
}

void DesktopAccountSection::disconnect()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    ThisDeviceQuestion question;
    question.title = l10n.accountDisconnectComputerQuestion();
    question.body = l10n.accountDisconnectComputerBody();
    question.confirmLabel = l10n.accountDisconnectThisComputer();
    // The bare this is enough because the helper checks that the view still exists before it calls
    // back. After a refusal, a new confirmed attempt first hears false, which clears the notice,
    // and true again if it is refused too; cancelling the question leaves the flag as it was.
    disconnectThisDeviceAfterAsking(this, *m_container, std::move(question), [this](bool refused) {
        m_disconnectFailed = refused;
        m_rebuild.schedule();
    });
}

// Asks no question and keeps no result, unlike disconnect(); rebuild() hides the content once it
// finds nobody signed in.
void DesktopAccountSection::signOut()
{
    // The PBX is told when it answers; this computer signs out in every case.
    unawaited(m_container->read(authControllerProvider)->logout(), ignoreTaskError);
}

} // namespace halvestra
