#include "features/chat/app_foreground.h"

#include <QGuiApplication>

namespace halvestra {

AppForeground::AppForeground(QObject *parent)
    : StateController<bool>(true, parent)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return; // no windows at all: the app counts as in front
    setState(isForeground(app->applicationState()));
    connect(app, &QGuiApplication::applicationStateChanged, this, &AppForeground::lifecycleChanged);
}

bool AppForeground::isForeground(Qt::ApplicationState state)
{
    return state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
}

const ControllerProvider<AppForeground>
    appForegroundProvider([](Ref &) { return std::make_unique<AppForeground>(); },
                          {false, "appForeground"});

} // namespace halvestra
