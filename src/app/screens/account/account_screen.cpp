/*
 * Builds the account page: profile, settings card, paired devices and the buttons to disconnect or
 * sign out. rebuild makes the whole content anew from the providers' current states and the flags
 * m_busy, m_availabilityFailed and m_disconnectFailed, so handlers change state and schedule a
 * rebuild instead of touching widgets. The availability and language dialogs, and the availability
 * request, run as coroutines that outlive the click that started them; they hold the screen by
 * QPointer and check it before using it after a wait.
 */
#include "app/screens/account/account_screen.h"

#include "app/desktop_shell/availability_options.h"
#include "app/screens/account/account_profile.h"
#include "app/screens/account/device_chip.h"
#include "app/screens/account/paired_device_actions.h"
#include "app/screens/account/pending_phone_banner.h"
#include "app/screens/account/setting_row.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_group_card.h"
#include "design/pbx_icon.h"
#include "design/pbx_icon_tile.h"
#include "design/pbx_options_dialog.h"
#include "design/pbx_privacy_link.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/presence_mark.h"
#include "design/skeleton_rows.h"
#include "features/account/availability.h"
#include "features/account/paired_devices.h"
#include "features/auth/auth_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"
#include "l10n/device_copy.h"
#include "l10n/locale_controller.h"
#include "runtime/async/unawaited.h"
#include "runtime/platform_capabilities.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// An empty translation becomes none, so the option gets no detail instead of a blank one.
std::optional<QString> detailOrNone(const QString &detail)
{
    return detail.isEmpty() ? std::nullopt : std::optional<QString>(detail);
}

PbxTextStyle mutedSmall(const PbxTheme &t)
{
    return t.text.bodySmall.withColor(t.colors.textMuted);
}

// Below a limited device: from when it sees chat and files.
QWidget *limitedLine(const AppLocalizations &l10n, const PairedDevice &device)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(6);
    row->addWidget(
        new PbxIcon(lucide::triangleAlert, 14, [](const PbxTheme &t) { return t.colors.warning; }));
    const QString text =
        device.contentFrom ? l10n.accountContentFrom(formatPairingMoment(l10n, *device.contentFrom))
                           : l10n.accountContentSincePairing();
    row->addWidget(newPbxText(text, mutedSmall), 1);
    return holder;
}

} // namespace

// The first option stands for following the system and carries a null QString. rebuild and
// openLanguage map a missing language code to the same value to find it, and openLanguage turns it
// back into no code when it is chosen.
QList<PbxOption<QString>> accountLanguageOptions(const AppLocalizations &l10n)
{
    const QString now = l10n.language() == Language::pl ? l10n.accountLanguageNowPolish()
                                                        : l10n.accountLanguageNowEnglish();
    return {
        PbxOption<QString>(QString(), l10n.onDevice().languageSystem(),
                           l10n.accountLanguageNow(now)),
        PbxOption<QString>(QStringLiteral("pl"), l10n.languageNamePolish(),
                           detailOrNone(l10n.accountLanguagePolishDetail())),
        PbxOption<QString>(QStringLiteral("en"), l10n.languageNameEnglish(),
                           detailOrNone(l10n.accountLanguageEnglishDetail())),
    };
}

AccountScreen::AccountScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_desktop(container.read(platformCapabilitiesProvider).isDesktop())
    , m_rebuild(this, [this] { rebuild(); })
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("account-screen"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    m_rebuild.watch(container);
    // The locale is watched here because AccountRebuild follows only the sign-in, the devices and
    // the content trust.
    container.watch(this, localeControllerProvider, [this](const auto &) { m_rebuild.schedule(); });
    rebuild();
}

AccountScreen::~AccountScreen() = default;

// Replaces the whole content; nothing in the old widgets is updated in place. Only banners in the
// middle of their work survive, moved from the old content to the new.
void AccountScreen::rebuild()
{
    QWidget *old = m_scroll->takeWidget();
    // Must come before old is deleted, which would take its child banners along. On the first call
    // there is no old content.
    QHash<QString, PendingPhoneBanner *> busyBanners = PendingPhoneBanner::takeBusy(old);
    if (old)
        old->deleteLater();
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("account-content"));
    setLocalizationScope(m_content, AppLocalizations::of(this));
    m_scroll->setWidget(m_content);

    const AuthState &auth = m_container->read(authControllerProvider)->state();
    // When nobody is signed in the page stays empty, and the rescued banners have no place to go,
    // so they are deleted here.
    if (auth.kind != AuthKind::signedIn || !auth.identity) {
        for (PendingPhoneBanner *banner : std::as_const(busyBanners))
            banner->deleteLater();
        return; // nothing to show
    }
    const MobileIdentity &identity = *auth.identity;
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const DeviceCopy copy(l10n, m_desktop);
    const AsyncValue<QList<PairedDevice>> devices =
        m_container->read(pairedDevicesProvider)->state();
    const bool canManage = m_container->read(contentTrustProvider).canManageOthers();

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(20, 20, 20, 24);
    column->setSpacing(0);
    column->addWidget(new AccountProfile(identity, 56, m_content));
    column->addSpacing(20);

    QList<QWidget *> settings;
    // A number without a person has no availability, so its card holds only the language.
    if (identity.person) {
        const EmployeeAvailability current = identity.person->availability;
        auto *value = new QWidget;
        auto *valueRow = new QHBoxLayout(value);
        valueRow->setContentsMargins(0, 0, 0, 0);
        valueRow->setSpacing(6);
        valueRow->addWidget(new PresenceMark(availabilityPresence(current), 10));
        const QString label = availabilityLabel(l10n, current);
        valueRow->addWidget(newPbxText(label, mutedSmall));
        std::function<void(QWidget *)> open;
        // While a change is being saved the row gets an empty callback, so a second one can't
        // start from it. openAvailability checks m_busy too, for a click that comes before the
        // deferred rebuild.
        if (!m_busy)
            open = [this](QWidget *anchor) { openAvailability(anchor); };
        auto *row = new SettingRow(l10n.availabilityTitle(), value, label, std::move(open));
        row->setObjectName(QStringLiteral("account-availability"));
        settings.append(row);
    }
    const QString chosen =
        m_container->read(localeControllerProvider)->state().languageCode.value_or(QString());
    QString languageValue;
    // A code that fits none of the options leaves the value text empty.
    for (const PbxOption<QString> &option : accountLanguageOptions(l10n)) {
        if (option.value == chosen)
            languageValue = option.label;
    }
    auto *languageRow =
        new SettingRow(l10n.accountLanguage(), newPbxText(languageValue, mutedSmall), languageValue,
                       [this](QWidget *anchor) { openLanguage(anchor); });
    languageRow->setObjectName(QStringLiteral("account-language"));
    settings.append(languageRow);
    column->addWidget(new PbxGroupCard(settings, 16));
    if (m_availabilityFailed) {
        column->addSpacing(8);
        column->addWidget(new Notice(l10n.accountAvailabilityFailed(), true));
    }

    column->addSpacing(24);
    auto *heading = new QHBoxLayout;
    auto *title = newPbxText(l10n.accountDevicesHeading(),
                             [](const PbxTheme &t) { return t.text.titleSmall; });
    title->setHeading(true);
    heading->addWidget(title, 1);
    // Counts pending devices too, although they appear as banners: of three devices with one
    // pending, the count is three and the card holds two rows.
    if (devices.value)
        heading->addWidget(
            newPbxText(l10n.devicesCount(double(devices.value->size())), mutedSmall));
    column->addLayout(heading);
    column->addSpacing(10);

    const QList<PairedDevice> list = devices.value.value_or(QList<PairedDevice>{});
    QList<QWidget *> rows;
    for (const PairedDevice &device : list) {
        if (isPendingFor(device, canManage)) {
            // take removes the banner from busyBanners, so the ones left at the end are those
            // whose device is no longer pending. Reusing a busy banner keeps its state, which a
            // new one would not have.
            PendingPhoneBanner *banner = busyBanners.take(device.id);
            if (!banner)
                banner = new PendingPhoneBanner(*m_container, device, true, false, m_content);
            column->addWidget(banner);
            column->addSpacing(10);
        } else {
            rows.append(deviceRow(device, canManage));
        }
    }
    // The order decides what shows: placeholder rows only before the first list, the error only
    // once no read is running, else the last known list. A repeated read after a failure thus
    // shows the old rows again while it runs. A list without rows adds no card.
    if (devices.loading && !devices.value) {
        column->addWidget(new SkeletonRows(2, false, true, true));
    } else if (devices.hasError() && !devices.loading) {
        column->addWidget(new Notice(copy.devicesError(), true));
    } else if (!rows.isEmpty()) {
        auto *card = new PbxGroupCard(rows, 68);
        card->setObjectName(QStringLiteral("account-devices"));
        column->addWidget(card);
        // The card has taken these rows over, so they must not reach the qDeleteAll below.
        rows.clear();
    }
    // Rows nobody shows: a failed re-read keeps its last list but shows the error instead.
    qDeleteAll(rows);
    if (m_disconnectFailed) {
        column->addSpacing(8);
        column->addWidget(new Notice(copy.deviceDisconnectError(), true));
    }

    column->addSpacing(24);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *disconnect =
        new PbxButton(PbxButtonKind::outlined, m_desktop ? l10n.accountDisconnectThisComputer()
                                                         : l10n.accountDisconnectThisPhone());
    setPbxDangerLabel(disconnect);
    disconnect->setObjectName(QStringLiteral("account-disconnect"));
    // Ignoring the label widths lets the equal stretches give both buttons the same width, however
    // long the texts are.
    disconnect->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(disconnect, &PbxButton::clicked, this, &AccountScreen::confirmDisconnect);
    auto *signOutButton = new PbxButton(PbxButtonKind::outlined, l10n.accountSignOut());
    signOutButton->setObjectName(QStringLiteral("account-sign-out"));
    signOutButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(signOutButton, &PbxButton::clicked, this, &AccountScreen::signOut);
    buttons->addWidget(disconnect, 1);
    buttons->addWidget(signOutButton, 1);
    column->addLayout(buttons);
    column->addSpacing(12);
    column->addWidget(new PrivacyPolicyLink, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Their devices are no longer pending.
    for (PendingPhoneBanner *banner : std::as_const(busyBanners))
        banner->deleteLater();
}

// Builds the row of a device that isn't pending: icon, name, status and, where allowed, a
// disconnect button. The row has no parent until the group card takes it; if no card is made,
// rebuild deletes it.
QWidget *AccountScreen::deviceRow(const PairedDevice &device, bool canManageOthers)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("account-device"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(
        new PbxIconTile(isComputer(device.platform) ? lucide::monitor : lucide::smartphone, 40,
                        PbxTileTone::muted),
        0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *name = newPbxText(device.name, [](const PbxTheme &t) { return t.text.titleSmall; });
    name->setMaxLines(1);
    // Its own width, cut with an ellipsis when the chip needs the room.
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    titleRow->addWidget(name);
    if (device.current)
        titleRow->addWidget(
            new DeviceChip(m_desktop ? l10n.accountThisComputer() : l10n.accountThisPhone()));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    QString status;
    if (device.current) {
        status = l10n.accountActiveNow(device.appVersion);
    } else {
        const QString seen = formatMoment(l10n, device.lastSeenAt);
        status = device.contentAccess == ContentAccess::limited ? l10n.accountLimitedLastSeen(seen)
                                                                : l10n.accountFullLastSeen(seen);
    }
    texts->addWidget(newPbxText(status, mutedSmall));
    if (device.contentAccess == ContentAccess::limited)
        texts->addWidget(limitedLine(l10n, device));
    layout->addLayout(texts, 1);

    // The button needs three things: another device than this one, the right to manage others, and
    // access that is not limited. The current device is disconnected with the button at the foot
    // of the page instead.
    if (!device.current && canManageOthers && device.contentAccess != ContentAccess::limited) {
        auto *disconnect = new PbxButton(PbxButtonKind::text, l10n.deviceDisconnect());
        setPbxDangerLabel(disconnect);
        // device is captured by copy, because the list it came from is gone when the click
        // arrives.
        connect(disconnect, &PbxButton::clicked, this, [this, device] {
            unawaited(revokePairedPhone(this, *m_container, device), ignoreTaskError);
        });
        layout->addWidget(disconnect, 0, Qt::AlignVCenter);
    }
    return row;
}

void AccountScreen::openAvailability(QWidget *anchor)
{
    const AuthState &auth = m_container->read(authControllerProvider)->state();
    // Checked again at the click, as the sign-in may have changed since the row was built and the
    // rebuild is deferred.
    if (m_busy || auth.kind != AuthKind::signedIn || !auth.identity || !auth.identity->person)
        return;
    // The lambda captures nothing and gets its values as parameters: a coroutine keeps its
    // parameters in its frame, while captures would die with the lambda when this method returns.
    // The QPointers turn null if the screen or the anchor is deleted while the dialog is open.
    auto run = [](QPointer<AccountScreen> self, QPointer<QWidget> at,
                  EmployeeAvailability current) -> QCoro::Task<void> {
        const AppLocalizations &l10n = AppLocalizations::of(self);
        PbxOptionsExtras extras;
        extras.anchor = at;
        extras.closeLabel = l10n.accountClose();
        extras.footnote = l10n.availabilityFootnote();
        extras.subtitle = l10n.availabilitySubtitle();
        auto asking = showPbxOptions(self, availabilityOptions(l10n), current,
                                     l10n.availabilityTitle(), extras);
        const auto chosen = co_await std::move(asking);
        // No choice, or the value already in use, ends here without a request. self is tested
        // first because the screen may be gone by now.
        if (!self || !chosen || chosen->value == current)
            co_return;
        self->setAvailability(chosen->value);
    };
    unawaited(run(QPointer<AccountScreen>(this), QPointer<QWidget>(anchor),
                  auth.identity->person->availability),
              ignoreTaskError);
}

// Sends the change and reports through the flags: m_busy blocks a second change until the answer,
// and a false result brings up the failure notice. Without an authenticated client nothing is
// changed.
void AccountScreen::setAvailability(EmployeeAvailability availability)
{
    auto client = m_container->read(authenticatedClientProvider);
    if (!client)
        return;
    m_busy = true;
    m_availabilityFailed = false;
    m_rebuild.schedule();
    QPointer<AuthController> auth = m_container->read(authControllerProvider);
    // Lets the request put the new identity into the controller. The controller may be deleted
    // before the answer comes, so it is held by QPointer.
    IdentityUpdater update = [auth](std::shared_ptr<const MobileIdentity> identity) {
        if (auth)
            auth->updateIdentity(std::move(identity));
    };
    auto run = [](QPointer<AccountScreen> self, std::shared_ptr<ApiClient> over,
                  IdentityUpdater updater, EmployeeAvailability chosen) -> QCoro::Task<void> {
        auto setting = setAvailabilityWith(std::move(over), std::move(updater), chosen);
        const bool changed = co_await std::move(setting);
        if (!self)
            co_return;
        self->m_availabilityFailed = !changed;
        self->m_busy = false;
        self->m_rebuild.schedule();
    };
    // A failure that is not the PBX's ends the change without a line; busy clears with it.
    unawaited(
        run(QPointer<AccountScreen>(this), std::move(client), std::move(update), availability),
        [self = QPointer<AccountScreen>(this)](std::exception_ptr) {
            // The handler holds its own QPointer, since the exception may arrive after the screen
            // is deleted.
            if (!self)
                return;
            self->m_busy = false;
            self->m_rebuild.schedule();
        });
}

// Works like openAvailability: the dialog is awaited in a lambda without captures. No rebuild is
// asked for afterwards; the watch on localeControllerProvider set in the constructor does that.
void AccountScreen::openLanguage(QWidget *anchor)
{
    auto run = [](QPointer<AccountScreen> self, QPointer<QWidget> at) -> QCoro::Task<void> {
        const AppLocalizations &l10n = AppLocalizations::of(self);
        LocaleController *locale = self->m_container->read(localeControllerProvider);
        const QString current = locale->state().languageCode.value_or(QString());
        PbxOptionsExtras extras;
        extras.anchor = at;
        extras.closeLabel = l10n.accountClose();
        extras.footnote = l10n.accountLanguageFootnote();
        extras.footnoteIcon = lucide::info;
        auto asking = showPbxOptions(self, accountLanguageOptions(l10n), current,
                                     l10n.accountAppLanguage(), extras);
        const auto chosen = co_await std::move(asking);
        if (!self || !chosen)
            co_return;
        // Chosen again even when it is the language in use: the choice is stored once more.
        std::optional<QString> code;
        // The system option has an empty value, which becomes no code at all; pl and en are passed
        // on as they are.
        if (!chosen->value.isEmpty())
            code = chosen->value;
        // The controller is read again after the wait instead of reusing the pointer from before
        // the dialog.
        auto selecting = self->m_container->read(localeControllerProvider)->select(code);
        co_await std::move(selecting);
    };
    unawaited(run(QPointer<AccountScreen>(this), QPointer<QWidget>(anchor)), ignoreTaskError);
}

void AccountScreen::confirmDisconnect()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const AuthState auth = m_container->read(authControllerProvider)->state();
    QString deviceName;
    QString number;
    if (auth.identity) {
        number = auth.identity->primaryNumber;
        if (auth.identity->device)
            deviceName = auth.identity->device->name;
    }
    // A computer's question has no icon and no points; a phone's names the device.
    ThisDeviceQuestion question;
    question.title = l10n.accountDisconnectComputerQuestion();
    question.body = l10n.accountDisconnectComputerBody();
    question.confirmLabel = l10n.accountDisconnectThisComputer();
    // The computer's wording is filled in first and a phone replaces it. With a known device name
    // the title asks about that name; without one it falls back to the general phone question.
    if (!m_desktop) {
        question.title = deviceName.isEmpty() ? l10n.accountDisconnectPhoneQuestion()
                                              : l10n.deviceDisconnectQuestion(deviceName);
        question.body = l10n.accountDisconnectPhoneBody();
        question.confirmLabel = l10n.accountDisconnectThisPhone();
        question.icon = lucide::smartphone;
        question.points = {{lucide::phoneOff, l10n.accountDisconnectPhoneRinging(number)},
                           {lucide::messageSquareOff, l10n.accountDisconnectPhoneContent()},
                           {lucide::qrCode, l10n.accountDisconnectPhoneNewCode()}};
    }
    disconnectThisDeviceAfterAsking(this, *m_container, std::move(question), [this](bool refused) {
        // A refusal brings up the notice at the next rebuild; any other result removes one left by
        // an earlier attempt.
        m_disconnectFailed = refused;
        m_rebuild.schedule();
    });
}

// The page isn't emptied here: the watched sign-in state changes, and rebuild then finds nobody
// signed in.
void AccountScreen::signOut()
{
    // The PBX is told when it answers; this device signs out in every case.
    unawaited(m_container->read(authControllerProvider)->logout(), ignoreTaskError);
}

} // namespace halvestra
