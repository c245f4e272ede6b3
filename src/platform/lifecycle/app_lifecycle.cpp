#include "platform/lifecycle/app_lifecycle.h"

#include <QGuiApplication>

namespace halvestra {

namespace {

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

} // namespace

QtAppLifecycle::QtAppLifecycle()
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { Q_EMIT stateChanged(lifecycleOf(state)); });
    }
}

std::optional<AppLifecycleState> QtAppLifecycle::state() const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    return lifecycleOf(QGuiApplication::applicationState());
}

const Provider<std::shared_ptr<AppLifecycle>> appLifecycleProvider(
    [](Ref &) -> std::shared_ptr<AppLifecycle> { return std::make_shared<QtAppLifecycle>(); });

} // namespace halvestra
