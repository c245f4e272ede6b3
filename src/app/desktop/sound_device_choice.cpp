/*
 * Offers the microphone and speaker choices and stores a pick in the desktop preferences. Each
 * change of the device list rebuilds the content as a failure text, a spinner or two selects.
 * Labels and values are kept as parallel lists with the system default at index 0, so a select's
 * index leads straight to the id to store.
 */
#include "app/desktop/sound_device_choice.h"

#include "design/pbx_choice_views.h"
#include "design/pbx_select.h"
#include "design/pbx_spinner.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/desktop/desktop_preferences_controller.h"
#include "features/phone/sound_devices.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"

#include <QVBoxLayout>

namespace halvestra {

int SoundDeviceOptions::indexOf(const std::optional<QString> &stored) const
{
    // No stored id, or one whose device is not in the list, falls back to the default at 0. With
    // values {default, "a", "b"}, a stored "b" gives 2 and a stored "c" gives 0; the stored
    // preference itself stays as it is.
    const qsizetype at = stored ? values.indexOf(*stored) : -1;
    return at < 0 ? 0 : static_cast<int>(at);
}

SoundDeviceOptions soundDeviceOptions(const AppLocalizations &l10n,
                                      const QList<AudioDevice> &devices, AudioDeviceKind kind)
{
    SoundDeviceOptions options{{QString()}, {l10n.desktopSoundSystemDefault()}};
    for (const AudioDevice &device : devices) {
        // An empty id already means the system default in this list, so a device without an id
        // cannot be offered as a choice of its own.
        if (device.kind != kind || device.id.isEmpty())
            continue;
        // Both lists grow together, once per kept device; a skipped one must add to neither, or
        // labels and ids would drift apart.
        options.values.append(device.id);
        options.labels.append(device.label.isEmpty() ? l10n.desktopSoundUnnamedDevice()
                                                     : device.label);
    }
    return options;
}

namespace {

using DeviceField = std::optional<QString> DesktopPreferences::*;

// One builder serves both selects: the member pointer picks the preference that sets the initial
// index and that a later choice overwrites.
PbxSelect *deviceSelect(ProviderContainer &container, const QString &label,
                        const SoundDeviceOptions &options, DeviceField field)
{
    QList<PbxOptionView> views;
    for (const QString &text : options.labels)
        views.append(PbxOptionView{text});
    const DesktopPreferences preferences = container.read(desktopPreferencesProvider)->state();
    return new PbxSelect(label, views, options.indexOf(preferences.*field),
                         [&container, values = options.values, field](int index) {
                             const QString value = values.value(index);
                             // The default is stored as no id at all, which indexOf() maps back to
                             // 0.
                             const std::optional<QString> chosen =
                                 value.isEmpty() ? std::nullopt : std::optional<QString>(value);
                             auto *controller = container.read(desktopPreferencesProvider);
                             unawaited(
                                 controller->update([field, chosen](const DesktopPreferences &p) {
                                     // Starts from the preferences passed in, not from the copy
                                     // read when the select was built, and replaces just the one
                                     // field.
                                     DesktopPreferences next = p;
                                     next.*field = chosen;
                                     return next;
                                 }),
                                 ignoreTaskError);
                         });
}

} // namespace

SoundDeviceChoice::SoundDeviceChoice(ProviderContainer &container, const AppLocalizations &l10n,
                                     QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_l10n(l10n)
{
    setObjectName(QStringLiteral("sound-device-choice"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    container.watch(this, audioDevicesProvider,
                    [this](const AsyncValue<QList<AudioDevice>> &) { rebuild(); });
    rebuild();
}

void SoundDeviceChoice::rebuild()
{
    while (QLayoutItem *item = layout()->takeAt(0)) {
        // takeAt() hands over the layout item but not its widget, so each is disposed of
        // separately. The widget goes only once control is back in the event loop, so a handler of
        // its own that is still running can finish.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The failure and spinner branches return without making selects, and the old ones are about
    // to be deleted, so the pointers must not keep them.
    m_microphone = nullptr;
    m_speaker = nullptr;
    const AppLocalizations &l10n = m_l10n;
    const AsyncValue<QList<AudioDevice>> devices = m_container.read(audioDevicesProvider)->state();
    // An error that still carries an earlier list passes on to the selects; the failure text is
    // for an error with nothing to show.
    if (devices.hasError() && !devices.hasValue()) {
        auto *failure = new PbxText(l10n.desktopSoundDevicesFailed());
        failure->setObjectName(QStringLiteral("sound-devices-failed"));
        failure->setStyleFn([](const PbxTheme &t) { return t.text.lead(); });
        layout()->addWidget(failure);
        return;
    }
    // Neither a list nor an error means the devices are still being fetched.
    if (!devices.hasValue()) {
        layout()->addWidget(new PbxSpinner);
        return;
    }
    m_microphone = deviceSelect(m_container, l10n.desktopSoundMicrophone(),
                                soundDeviceOptions(l10n, *devices.value, AudioDeviceKind::input),
                                &DesktopPreferences::microphoneId);
    m_microphone->setObjectName(QStringLiteral("sound-microphone"));
    m_speaker = deviceSelect(m_container, l10n.desktopSoundCallSpeaker(),
                             soundDeviceOptions(l10n, *devices.value, AudioDeviceKind::output),
                             &DesktopPreferences::speakerId);
    m_speaker->setObjectName(QStringLiteral("sound-speaker"));
    layout()->addWidget(m_microphone);
    layout()->addWidget(m_speaker);
}

} // namespace halvestra
