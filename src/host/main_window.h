#pragma once

#include <QWidget>

namespace halvestra {

class AppLinksChannel;
class BinaryMessenger;
class DesktopChannel;
class UpdatesChannel;

// The one main window. It owns the native ends of both channels for its whole life; they exist
// before the library makes its first call.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(BinaryMessenger &messenger);
    ~MainWindow() override;

    AppLinksChannel *appLinks() const { return m_appLinks; }
    DesktopChannel *desktop() const { return m_desktop; }
    UpdatesChannel *updates() const { return m_updates; }

private:
    AppLinksChannel *m_appLinks = nullptr;
    DesktopChannel *m_desktop = nullptr;
    UpdatesChannel *m_updates = nullptr;
};

} // namespace halvestra
