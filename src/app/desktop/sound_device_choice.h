#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace halvestra {

class AppLocalizations;
class PbxSelect;
class ProviderContainer;
struct AudioDevice;
enum class AudioDeviceKind;

// One select's options: "System default" (the empty value), then each device of the kind with
// an id, under its label or "Unnamed device".
struct SoundDeviceOptions
{
    QList<QString> values;
    QList<QString> labels;
    // The index shown for a stored id: its option, else the system default (the stored choice
    // itself stays).
    int indexOf(const std::optional<QString> &stored) const;
};
SoundDeviceOptions soundDeviceOptions(const AppLocalizations &l10n,
                                      const QList<AudioDevice> &devices, AudioDeviceKind kind);

// The microphone and call-speaker selects; every choice is stored in the desktop preferences
// at once. A spinner while the list loads, a note when it cannot be read.
class SoundDeviceChoice : public QWidget
{
    Q_OBJECT
public:
    SoundDeviceChoice(ProviderContainer &container, const AppLocalizations &l10n,
                      QWidget *parent = nullptr);
    PbxSelect *microphone() const { return m_microphone; }
    PbxSelect *speaker() const { return m_speaker; }

private:
    void rebuild();

    ProviderContainer &m_container;
    const AppLocalizations &m_l10n;
    PbxSelect *m_microphone = nullptr;
    PbxSelect *m_speaker = nullptr;
};

} // namespace halvestra
