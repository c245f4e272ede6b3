/*
 * Keeps what the native host handed over in one function-local static, which the AppHost methods
 * read and change. Installing first ends whatever an earlier install left, then stores the new
 * messenger, window and arguments; the container is adopted in a separate call afterwards, since
 * installing drops the one held before.
 */
#include "app/app_host.h"

#include "channels/binary_messenger.h"
#include "runtime/providers/provider_container.h"

#include <QPointer>
#include <QWidget>

namespace halvestra {

namespace {
struct Installed
{
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<BinaryMessenger> messenger;
    // Becomes null once the window is destroyed, so the getter then gives null instead of a
    // dangling pointer.
    QPointer<QWidget> mainWindow;
    QStringList arguments;
};

Installed &installed()
{
    static Installed value;
    return value;
}
} // namespace

void AppHost::install(std::unique_ptr<BinaryMessenger> messenger, QWidget *mainWindow,
                      QStringList arguments)
{
    shutdown();
    auto &i = installed();
    i.messenger = std::move(messenger);
    i.mainWindow = mainWindow;
    i.arguments = std::move(arguments);
}

BinaryMessenger *AppHost::messenger()
{
    return installed().messenger.get();
}

QWidget *AppHost::mainWindow()
{
    return installed().mainWindow;
}

QStringList AppHost::arguments()
{
    return installed().arguments;
}

void AppHost::adoptContainer(std::unique_ptr<ProviderContainer> container)
{
    installed().container = std::move(container);
}

ProviderContainer *AppHost::container()
{
    return installed().container.get();
}

void AppHost::shutdown()
{
    auto &i = installed();
    // Spelled out because the members' own destruction runs in reverse order of declaration,
    // messenger first. A second call finds both pointers empty and does nothing.
    i.container.reset();
    i.messenger.reset();
}

} // namespace halvestra
