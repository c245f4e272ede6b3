#pragma once

#include "platform/portal/brightness.h"

#include <QObject>

#include <optional>

class QDBusConnection;
class QDBusMessage;
class QVariant;

namespace halvestra {

// The desktop's colour-scheme preference as the freedesktop settings portal reports it
// ("org.freedesktop.appearance" / "color-scheme": 1 prefers dark, 2 prefers light, 0 none).
// The value may arrive wrapped in one or two variants; anything unreadable is no preference.
std::optional<PbxBrightness> brightnessFromColorScheme(const QVariant &value);

// Follows the portal's colour scheme without blocking: one asynchronous read at start and the
// portal's change signal afterwards. Without a portal the preference stays unknown.
class SystemColorScheme : public QObject
{
    Q_OBJECT
public:
    explicit SystemColorScheme(QObject *parent = nullptr);
    std::optional<PbxBrightness> preferred() const { return m_preferred; }
    // Starts listening on the session bus; safe to call when there is none.
    void start();
    // The same on another bus connection (a test's private bus).
    void start(QDBusConnection bus);
    // For tests and for platforms that learn the preference another way.
    void setPreferred(std::optional<PbxBrightness> value);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage &message);

private:
    std::optional<PbxBrightness> m_preferred;
};

} // namespace halvestra
