#include "channels/channel_hub.h"
#include "channels/host_interface.h"
#include "host/app_desktop_entry.h"
#include "host/app_links_channel.h"
#include "host/main_window.h"
#include "host/single_instance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>

namespace {

// Where libApp.so is: HALVESTRA_APP_LIBRARY, beside the executable (the build tree), or the
// installed layout <prefix>/lib/halvestra/.
QString findAppLibrary()
{
    const QString chosen = qEnvironmentVariable("HALVESTRA_APP_LIBRARY");
    if (!chosen.isEmpty())
        return chosen;
    const QDir here(QCoreApplication::applicationDirPath());
    const QString beside = here.filePath(QStringLiteral("libApp.so"));
    if (QFileInfo::exists(beside))
        return beside;
    return here.filePath(QStringLiteral("../lib/halvestra/libApp.so"));
}

// The links the app was opened with: every argument that is not an option.
QStringList linksOf(const QStringList &arguments)
{
    QStringList links;
    for (const QString &argument : arguments.mid(1)) {
        if (!argument.startsWith(u'-'))
            links << argument;
    }
    return links;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace halvestra;
    // Registers this executable as the user's handler of "halvestra:" links, then ends; it needs
    // no display.
    if (std::any_of(argv + 1, argv + argc,
                    [](const char *a) { return qstrcmp(a, "--install-desktop-entry") == 0; })) {
        QCoreApplication tool(argc, argv);
        return installAppDesktopEntry(QCoreApplication::applicationFilePath()) ? 0 : 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvestra"));
    QApplication::setOrganizationName(QStringLiteral("Tamor"));
    QApplication::setOrganizationDomain(QStringLiteral("tamor.io"));
    QApplication::setDesktopFileName(QStringLiteral("io.tamor.halvestra"));
    // The app keeps running with its window closed or hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    // The version the build stamps; the library reads it as the package's version.
    QApplication::setApplicationVersion(QStringLiteral(HALVESTRA_VERSION));

    const QStringList arguments = QCoreApplication::arguments();

    // A second start hands its wish to the running instance and ends: its links (the running
    // app decides what they show), or else bringing the window back.
    const QString socketPath = SingleInstance::defaultSocketPath();
    const bool background = arguments.contains(QStringLiteral("--background"));
    const QStringList links = linksOf(arguments);
    if (SingleInstance::notifyRunning(socketPath, {!background, links}))
        return 0;
    SingleInstance instance(socketPath);

    // Declared before the window so it outlives the channel ends the window owns.
    ChannelHub hub;
    QLibrary library(findAppLibrary());
    MainWindow window(hub.hostEnd());

    auto entry = reinterpret_cast<HvAppMain>(library.resolve(appEntryPointName));
    if (!entry) {
        qCritical("Cannot load the application library: %s", qPrintable(library.errorString()));
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::reopenRequested, &window, [&window] {
        // With the window visible, a reopen changes nothing.
        if (window.isVisible() && !window.isMinimized())
            return;
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    QObject::connect(&instance, &SingleInstance::linkReceived, window.appLinks(),
                     &AppLinksChannel::deliver);
    for (const QString &link : links)
        window.appLinks()->deliver(link);
    const HvHost host{hostAbiVersion, exportMessenger(hub.libraryEnd()), &window, argc, argv};
    if (const int failed = entry(&host))
        return failed;
    return QApplication::exec();
}
