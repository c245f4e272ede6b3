#pragma once

#include "runtime/providers/provider_container.h"

#include <QObject>
#include <Qt>

#include <memory>
#include <optional>

namespace halvestra {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// Qt's application states: active is resumed, inactive inactive, hidden hidden and suspended
// paused.
AppLifecycleState lifecycleOf(Qt::ApplicationState state);

// Where the application stands in its lifecycle, as the UI toolkit reports it.
class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // None until the toolkit has reported a state.
    virtual std::optional<AppLifecycleState> state() const = 0;

Q_SIGNALS:
    void stateChanged(AppLifecycleState state);
};

// The application's state as Qt reports it, unknown until its first report. X11 reports only
// active and inactive, so a window closed to the tray stays inactive. Without a GUI application
// (a command-line run) no state is ever known.
class QtAppLifecycle final : public AppLifecycle
{
    Q_OBJECT
public:
    QtAppLifecycle();
    std::optional<AppLifecycleState> state() const override;

private:
    std::optional<AppLifecycleState> m_state;
};

extern const Provider<std::shared_ptr<AppLifecycle>> appLifecycleProvider;

} // namespace halvestra
