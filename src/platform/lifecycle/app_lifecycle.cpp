#include "platform/lifecycle/app_lifecycle.h"

#include <QGuiApplication>

namespace halvestra {

AppLifecycleState lifecycleOf(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        break;
    }
    return AppLifecycleState::paused;
}

QtAppLifecycle::QtAppLifecycle()
{
    // Qt starts every application as inactive before any window was shown; that is no report,
    // so the state stays unknown until the first change arrives.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    m_state = lifecycleOf(state);
                    Q_EMIT stateChanged(*m_state);
                });
    }
}

std::optional<AppLifecycleState> QtAppLifecycle::state() const
{
    return m_state;
}

const Provider<std::shared_ptr<AppLifecycle>> appLifecycleProvider(
    [](Ref &) -> std::shared_ptr<AppLifecycle> { return std::make_shared<QtAppLifecycle>(); });

} // namespace halvestra
