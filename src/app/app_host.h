#pragma once

#include <QStringList>

#include <memory>

class QWidget;

namespace halvestra {

class BinaryMessenger;
class ProviderContainer;

// What the native host hands the library for the run: the messenger end of the two channels,
// the main window and the command line. Installed once by the entry point (or by a test).
class AppHost
{
public:
    static void install(std::unique_ptr<BinaryMessenger> messenger, QWidget *mainWindow,
                        QStringList arguments);
    static BinaryMessenger *messenger();
    static QWidget *mainWindow();
    static QStringList arguments();

    // The run's one provider container, owned here so it ends before the messenger.
    static void adoptContainer(std::unique_ptr<ProviderContainer> container);
    static ProviderContainer *container();

    // Ends the container, then the messenger; called when the event loop stops, while the
    // host's side of the channels still exists.
    static void shutdown();
};

} // namespace halvestra
