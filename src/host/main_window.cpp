#include "host/main_window.h"

#include "host/app_links_channel.h"
#include "host/appcast_framework.h"
#include "host/desktop_channel.h"
#include "host/updates_channel.h"

namespace halvestra {

MainWindow::MainWindow(BinaryMessenger &messenger)
{
    // The initial frame; the library sizes, centres and titles the window once it runs.
    resize(1280, 800);
    setMinimumSize(360, 480);
    // The app-link service registers first, as the plug-ins do before the two channels.
    m_appLinks = new AppLinksChannel(messenger, this);
    m_desktop = new DesktopChannel(messenger, this, this);
    m_updates = new UpdatesChannel(messenger, std::make_unique<AppcastFramework>(), this);
}

MainWindow::~MainWindow() = default;

} // namespace halvestra
