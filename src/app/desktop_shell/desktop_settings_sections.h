#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace halvestra {

class PbxButton;
class ProviderContainer;

// The end of "Until tomorrow, 8:00": 08:00 local time on the calendar day after now's.
QDateTime nextMorning(const QDateTime &now);

// A settings section whose content is built afresh whenever what it shows changes.
class SettingsSection : public QWidget
{
    Q_OBJECT
public:
    SettingsSection(ProviderContainer &container, QWidget *parent);

protected:
    void rebuild();
    virtual void build(QWidget *content) = 0;
    ProviderContainer &m_container;

private:
    QWidget *m_content = nullptr;
};

// Microphone and speaker, the test sound and the microphone note.
class SoundSettings : public SettingsSection
{
    Q_OBJECT
public:
    SoundSettings(ProviderContainer &container, QWidget *parent);
    PbxButton *testButton() const { return m_test; }
    bool playing() const { return m_playing; }

protected:
    void build(QWidget *content) override;

private:
    void test();

    PbxButton *m_test = nullptr;
    bool m_playing = false;
};

// Quiet hours and the notice switches; the clock is read once per build.
class NotificationSettings : public SettingsSection
{
    Q_OBJECT
public:
    NotificationSettings(ProviderContainer &container, QWidget *parent);

protected:
    void build(QWidget *content) override;
};

// Startup, appearance and language, updates and this computer.
class GeneralSettings : public SettingsSection
{
    Q_OBJECT
public:
    GeneralSettings(ProviderContainer &container, QWidget *parent);

protected:
    void build(QWidget *content) override;
};

} // namespace halvestra
