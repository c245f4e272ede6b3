/*
 * Fills the sound, notification and general settings pages with their controls. Each page derives
 * from SettingsSection, whose rebuild() drops the old content widget and lets the subclass's
 * build() fill a new one. On the notification and general pages a control writes through a
 * provider, and the page's watches call rebuild() when a watched state changes, so the controls
 * are drawn from the stored state and not from the tap. The sound page watches nothing here: it
 * builds once and updates its test button itself. State that must outlast a rebuild belongs in a
 * provider or in the section object, not in the content.
 */
#include "app/desktop_shell/desktop_settings_sections.h"

#include "app/desktop/sound_device_choice.h"
#include "app/desktop_shell/desktop_settings_rows.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_choice_views.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_privacy_link.h"
#include "design/pbx_segmented.h"
#include "design/pbx_select.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/auth/account_models.h"
#include "features/auth/auth_controller.h"
#include "features/desktop/desktop_app_version.h"
#include "features/desktop/desktop_preferences_controller.h"
#include "features/desktop/desktop_ringtone.h"
#include "features/desktop/desktop_system.h"
#include "features/desktop/launch_at_login.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"
#include "l10n/host_system.h"
#include "l10n/locale_controller.h"
#include "runtime/async/unawaited.h"
#include "runtime/platform_capabilities.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// The style is a function of the theme and not a fixed colour, so it can be worked out again for
// another theme.
PbxText *lead(const QString &text, QWidget *parent)
{
    auto *view = new PbxText(text, parent);
    view->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
    return view;
}

// The button is made without a parent; the layout it is added to gives it one. It is also the
// context of its own connection, so the callback goes when the button does.
PbxButton *smallOutlined(const QString &label, std::function<void()> onTap)
{
    auto *button = new PbxButton(PbxButtonKind::outlined, label);
    button->setSmall(true);
    QObject::connect(button, &PbxButton::clicked, button, std::move(onTap));
    return button;
}

// Writes one preference through the controller: a copy with only that field changed.
void change(ProviderContainer &container, std::function<void(DesktopPreferences &)> edit)
{
    // The edit is applied to the preferences that update() passes in, not to those the row was
    // built from, so a row does not write back old values of other fields. Nobody waits for the
    // task: its errors are ignored, and the page changes through its watch.
    unawaited(container.read(desktopPreferencesProvider)
                  ->update([edit = std::move(edit)](const DesktopPreferences &current) {
                      DesktopPreferences next = current;
                      edit(next);
                      return next;
                  }),
              ignoreTaskError);
}

// Gives no value while there is no identity, so callers need one check for both signed-out and
// numberless states. It returns a copy, which stays usable after the auth state changes.
std::optional<QString> ownNumber(const AuthState &auth)
{
    if (!auth.identity)
        return std::nullopt;
    return auth.identity->primaryNumber;
}

} // namespace

// The calendar day decides, not the hours left: 23:10 on the 5th gives 08:00 on the 6th, and 00:30
// on the 6th gives 08:00 on the 7th. The input is converted to local time first, because the date
// in another zone can differ from the local one.
QDateTime nextMorning(const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    return QDateTime(local.date().addDays(1), QTime(8, 0), local.timeZone());
}

// Only the empty outer layout is set up here. build() is pure virtual and cannot be reached from
// the base constructor, so each subclass calls rebuild() at the end of its own.
SettingsSection::SettingsSection(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}

// Replaces the whole content widget. Everything build() creates must end up under that widget,
// since deleting it is the only cleanup the old controls get.
void SettingsSection::rebuild()
{
    if (m_content) {
        // It may hold the control whose change led here.
        m_content->hide();
        // Deletion waits for the event loop, because a direct delete could destroy a control whose
        // signal is still being delivered. Until then the hidden widget takes no space in the
        // layout.
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    build(m_content);
}

SoundSettings::SoundSettings(ProviderContainer &container, QWidget *parent)
    : SettingsSection(container, parent)
{
    rebuild();
}

void SoundSettings::build(QWidget *content)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(lead(l10n.settingsSoundLead(), content));
    column->addWidget(new SoundDeviceChoice(m_container, l10n, content));
    m_test = new PbxButton(PbxButtonKind::outlined, l10n.settingsPlayTestSound());
    m_test->setGlyph(lucide::bellRing);
    m_test->setMinimumHeightOverride(36);
    // The enabled state comes from m_playing, which lives in the section, so a button built during
    // a test would start disabled as well.
    m_test->setEnabled(!m_playing);
    connect(m_test, &PbxButton::clicked, this, [this] { test(); });
    QWidget *group =
        settingsGroup(l10n.settingsRingtone(),
                      {settingsRow(l10n.settingsRingTitle(), l10n.settingsRingBody(), m_test)});
    // The group was built without a parent; from here content owns it and takes it along when it
    // is deleted.
    group->setParent(content);
    column->addWidget(group);
    QWidget *note = settingsNote(l10n.settingsMicrophoneNote());
    note->setParent(content);
    column->addWidget(note);
}

// Runs one test at a time: m_playing and the disabled button are both set before play() and both
// cleared in the timer callback, whether play() returned or threw.
void SoundSettings::test()
{
    if (m_playing)
        return;
    m_playing = true;
    m_test->setEnabled(false);
    try {
        m_container.read(desktopTestSoundProvider)->play();
    } catch (...) {
        // A sound that cannot play only gives the button back.
    }
    const QPointer<SoundSettings> self = this;
    // A zero delay gives the button back on a later pass of the event loop, after this click has
    // been fully handled. With this as the context the callback is dropped if the section is
    // destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_playing = false;
        if (self->m_test)
            self->m_test->setEnabled(true);
    });
}

NotificationSettings::NotificationSettings(ProviderContainer &container, QWidget *parent)
    : SettingsSection(container, parent)
{
    // The card and switches come from the preferences, the number in the card's text from the auth
    // state, and the wording from the locale, so a change in one of these three calls for a
    // rebuild.
    container.watch(this, desktopPreferencesProvider,
                    [this](const DesktopPreferences &) { rebuild(); });
    container.watch(this, authControllerProvider, [this](const AuthState &) { rebuild(); });
    container.watch(this, localeControllerProvider, [this](const LocaleState &) { rebuild(); });
    rebuild();
}

void NotificationSettings::build(QWidget *content)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const DesktopPreferences &preferences = m_container.read(desktopPreferencesProvider)->state();
    const QDateTime now = m_container.read(desktopClockProvider)();
    const std::optional<QString> number =
        ownNumber(m_container.read(authControllerProvider)->state());
    // Decided once, so that the card's colours, icon, texts and turn-off button agree. The style
    // functions capture this value and not the preferences reference, because they can run after
    // build() has returned.
    const bool quiet = preferences.quietAt(now);
    const QDateTime morning = nextMorning(now);
    const QPointer<ProviderContainer> at = &m_container;
    // Shared by the three card buttons: a time sets the end of the quiet period, and no value ends
    // it now. The guarded pointer turns a tap into a no-op once the container is gone.
    const auto quietUntil = [at](std::optional<QDateTime> end) {
        if (at)
            unawaited(at->read(desktopPreferencesProvider)->quietUntil(end), ignoreTaskError);
    };

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The quiet-hours card.
    auto *card = new PbxBox(
        [quiet](const PbxTheme &t) { return quiet ? t.colors.primarySoft : t.colors.surface; }, 12,
        content);
    if (!quiet)
        card->setBorder([](const PbxTheme &t) { return t.colors.border; });
    card->setObjectName(QStringLiteral("quiet-hours-card"));
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 16, 16, 16);
    cardRow->setSpacing(12);
    // The tile swaps fills with the card: surface on the soft primary card when quiet, muted on
    // the surface card otherwise, so it stands out in both states.
    auto *tile = new PbxBox(
        [quiet](const PbxTheme &t) { return quiet ? t.colors.surface : t.colors.muted; }, 10, card);
    tile->setFixedSize(36, 36);
    auto *tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(
        new PbxIcon(
            quiet ? lucide::bellRing : lucide::clock, 18,
            [quiet](const PbxTheme &t) { return quiet ? t.colors.onPrimarySoft : t.colors.text; },
            tile),
        0, Qt::AlignCenter);
    cardRow->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // The end time is checked before it is dereferenced, as quietAt() alone does not show here
    // that one is set. It is converted to local time before the hour and minute are formatted.
    const QString title =
        quiet && preferences.doNotDisturbUntil
            ? l10n.settingsQuietUntil(formatSkeleton(
                  l10n, preferences.doNotDisturbUntil->toLocalTime(), DateSkeleton::Hm))
            : l10n.settingsQuietOff();
    auto *heading = new PbxText(title, card);
    heading->setStyleFn([quiet](const PbxTheme &t) {
        return t.text.titleSmall.withColor(quiet ? t.colors.onPrimarySoft : t.colors.text);
    });
    texts->addWidget(heading);
    // The sentence for the quiet state names the number, so it needs both; when quiet without a
    // number, the general explanation is shown instead.
    auto *body = new PbxText(
        quiet && number ? l10n.settingsQuietOn(*number) : l10n.settingsQuietExplained(), card);
    body->setStyleFn([quiet](const PbxTheme &t) {
        return t.text.bodySmall.withColor(quiet ? t.colors.onPrimarySoft : t.colors.textMuted);
    });
    texts->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(smallOutlined(l10n.settingsForOneHour(),
                                     [quietUntil, now] { quietUntil(now.addSecs(3600)); }));
    buttons->addWidget(smallOutlined(l10n.settingsUntilTomorrow(),
                                     [quietUntil, morning] { quietUntil(morning); }));
    buttons->addStretch(1);
    texts->addSpacing(6);
    texts->addLayout(buttons);
    // The stretch gives the texts all spare width, which keeps the turn-off button at the right
    // edge.
    cardRow->addLayout(texts, 1);
    if (quiet)
        cardRow->addWidget(
            smallOutlined(l10n.settingsTurnOffNow(), [quietUntil] { quietUntil(std::nullopt); }), 0,
            Qt::AlignTop);
    card->setAccessibleName(title);
    column->addWidget(card);
    column->addSpacing(16);

    // The row callbacks capture this reference and so refer to the container itself, not to a
    // local of build(). Unlike quietUntil they have no guard: the container must outlive the rows.
    ProviderContainer &container = m_container;
    QWidget *decline = settingsRowsCard({new SettingsSwitchRow(
        l10n.settingsDeclineWhenQuiet(), l10n.settingsDeclineWhenQuietBody(),
        preferences.declineCallsWhenQuiet, [&container](bool on) {
            change(container, [on](DesktopPreferences &p) { p.declineCallsWhenQuiet = on; });
        })});
    decline->setParent(content);
    column->addWidget(decline);
    QWidget *chat = settingsGroup(
        l10n.settingsChat(),
        {new SettingsSwitchRow(
            l10n.settingsChatSound(), QString(), preferences.chatSound, [&container](bool on) {
                change(container, [on](DesktopPreferences &p) { p.chatSound = on; });
            })});
    chat->setParent(content);
    column->addWidget(chat);
    QWidget *calls = settingsGroup(
        l10n.settingsCalls(),
        {new SettingsSwitchRow(l10n.settingsIncomingOnTop(), l10n.settingsIncomingOnTopBody(),
                               preferences.incomingOverOtherWindows,
                               [&container](bool on) {
                                   change(container, [on](DesktopPreferences &p) {
                                       p.incomingOverOtherWindows = on;
                                   });
                               }),
         new SettingsSwitchRow(l10n.settingsMiniWindow(), l10n.settingsMiniWindowBody(),
                               preferences.miniWindowDuringCall, [&container](bool on) {
                                   change(container, [on](DesktopPreferences &p) {
                                       p.miniWindowDuringCall = on;
                                   });
                               })});
    calls->setParent(content);
    column->addWidget(calls);
}

GeneralSettings::GeneralSettings(ProviderContainer &container, QWidget *parent)
    : SettingsSection(container, parent)
{
    // Four sources feed this page: preferences for the background switch and theme, the login
    // setting, the locale for the language choice and texts, and the auth state for the number and
    // host.
    container.watch(this, desktopPreferencesProvider,
                    [this](const DesktopPreferences &) { rebuild(); });
    container.watch(this, launchAtLoginProvider,
                    [this](const AsyncValue<std::optional<bool>> &) { rebuild(); });
    container.watch(this, localeControllerProvider, [this](const LocaleState &) { rebuild(); });
    container.watch(this, authControllerProvider, [this](const AuthState &) { rebuild(); });
    rebuild();
}

void GeneralSettings::build(QWidget *content)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    ProviderContainer &container = m_container;
    const HostSystem system = hostSystemFor(container.read(platformCapabilitiesProvider).os);
    const DesktopPreferences &preferences = container.read(desktopPreferencesProvider)->state();
    const AsyncValue<std::optional<bool>> &login = container.read(launchAtLoginProvider)->state();
    const AuthState &auth = container.read(authControllerProvider)->state();
    const std::optional<QString> number = ownNumber(auth);
    const std::optional<QString> language =
        container.read(localeControllerProvider)->state().languageCode;

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PbxInfoBanner(l10n.settingsRingsTitle(),
                                        l10n.settingsRingsBody(system, number), lucide::monitor,
                                        nullptr, false, content));

    // Start at login: what the system reports, asked again after every change.
    const bool known = login.value.has_value() && login.value->has_value();
    // Stays empty while the login setting is unknown, so the row is then given no action to run.
    std::function<void(bool)> setLogin;
    if (known) {
        const QPointer<ProviderContainer> at = &container;
        setLogin = [at](bool on) {
            // The coroutine takes the pointer and the flag as parameters, which are copied into
            // its frame. Captures would live in the temporary lambda, which is gone after this
            // statement while the task may still be suspended.
            unawaited(
                [](QPointer<ProviderContainer> at, bool on) -> QCoro::Task<void> {
                    if (!at)
                        co_return;
                    auto system = at->read(desktopSystemProvider);
                    try {
                        auto setting = system->setLaunchAtLogin(on);
                        co_await std::move(setting);
                    } catch (...) {
                        // Read back below: the switch shows what the system holds.
                    }
                    // Checked again, because the container may have been destroyed while the task
                    // was suspended. This stands after the try block, so the setting is read back
                    // after a failure too.
                    if (at)
                        refreshFuture(*at, launchAtLoginProvider);
                }(at, on),
                ignoreTaskError);
        };
    }
    // There are two layers to unwrap: the outer value is missing until a result arrives, and the
    // inner one can be empty when the result is unknown. known covers both, and the && keeps the
    // double dereference from running without them. A result of true shows the switch on; an empty
    // inner value shows it off.
    QWidget *startup = settingsGroup(
        l10n.settingsStartup(),
        {new SettingsSwitchRow(l10n.settingsOpenAtLogin(system),
                               l10n.settingsOpenAtLoginBody(system), known && **login.value,
                               setLogin),
         new SettingsSwitchRow(
             l10n.settingsKeepInBackground(system), l10n.settingsKeepInBackgroundBody(),
             preferences.keepInBackground, [&container](bool on) {
                 change(container, [on](DesktopPreferences &p) { p.keepInBackground = on; });
             })});
    startup->setParent(content);
    startup->setObjectName(QStringLiteral("settings-startup"));
    column->addWidget(startup);

    // Appearance and language.
    const QList<ThemeMode> modes{ThemeMode::light, ThemeMode::dark, ThemeMode::system};
    // Segments and modes are matched by position, so both lists must keep the same order: dark is
    // index 1 in each. The bounds check in the callback protects modes.at(), which requires a
    // valid index.
    auto *theme = new PbxSegmented(
        {{l10n.settingsThemeLight()}, {l10n.settingsThemeDark()}, {l10n.settingsThemeSystem()}},
        int(modes.indexOf(preferences.themeMode)), [&container, modes](int index) {
            if (index < 0 || index >= modes.size())
                return;
            change(container,
                   [mode = modes.at(index)](DesktopPreferences &p) { p.themeMode = mode; });
        });
    theme->setFixedWidth(380);
    // The codes run parallel to the options below. No stored language becomes the empty code at
    // index 0, the system's choice; "en" gives index 2. A new language has to be added at the same
    // place in both lists.
    const QStringList codes{QString(), QStringLiteral("pl"), QStringLiteral("en")};
    auto *languages = new QWidget;
    auto *languageColumn = new QVBoxLayout(languages);
    languageColumn->setContentsMargins(16, 12, 16, 12);
    languageColumn->setSpacing(6);
    const QPointer<ProviderContainer> at = &container;
    languageColumn->addWidget(new PbxSelect(
        l10n.settingsLanguage(),
        {{l10n.settingsLanguageSystem()}, {QStringLiteral("Polski")}, {QStringLiteral("English")}},
        int(codes.indexOf(language.value_or(QString()))),
        [at, codes](int index) {
            if (!at || index < 0 || index >= codes.size())
                return;
            const QString code = codes.at(index);
            // The empty code is turned back into no value, the form in which the locale state
            // expresses that no language was picked.
            unawaited(at->read(localeControllerProvider)
                          ->select(code.isEmpty() ? std::nullopt : std::optional<QString>(code)),
                      ignoreTaskError);
        },
        languages));
    auto *prompts = new PbxText(l10n.settingsVoicePromptsNote(), languages);
    prompts->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    languageColumn->addWidget(prompts);
    QWidget *appearance =
        settingsGroup(l10n.settingsAppearance(),
                      {settingsRow(l10n.settingsTheme(), QString(), theme), languages});
    appearance->setParent(content);
    column->addWidget(appearance);

    // Updates: this build has no updater, so the version alone.
    QWidget *updates =
        settingsGroup(l10n.settingsUpdates(),
                      {settingsRow(QStringLiteral("Halvestra"),
                                   l10n.settingsVersion(container.read(desktopAppVersionProvider))),
                       settingsRow(l10n.settingsPrivacy(), QString(), new PrivacyPolicyLink)});
    updates->setParent(content);
    column->addWidget(updates);

    // Stays empty unless both a number and a session exist; the group is added either way.
    QList<QWidget *> computer;
    if (number && auth.session) {
        auto *value = new PbxText(*number);
        value->setStyleFn([](const PbxTheme &t) { return t.text.bodyMedium.withWeight(500); });
        // Only the host part of the API address is shown, without scheme, port or path.
        auto *host = new PbxText(QUrl(auth.session->apiUrl).host());
        host->setStyleFn([](const PbxTheme &t) { return t.text.technical(); });
        computer = {settingsRow(l10n.settingsNumber(), QString(), value),
                    settingsRow(l10n.settingsPbx(), QString(), host)};
    }
    QWidget *thisComputer = settingsGroup(l10n.settingsThisComputer(), computer);
    thisComputer->setParent(content);
    column->addWidget(thisComputer);
}

} // namespace halvestra
