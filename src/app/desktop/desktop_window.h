#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace halvestra {

// Declared in this order.
enum class DesktopWindowEvent { closeRequested, focused, blurred };

// The window operations and events through which the app controls its one window.
class DesktopWindow : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopWindow() override;

    // If minimised, restore; then show and give focus.
    virtual QCoro::Task<void> bringToFront() = 0;
    virtual QCoro::Task<void> hide() = 0;
    virtual QCoro::Task<void> minimize() = 0;
    virtual QCoro::Task<void> toggleMaximize() = 0;
    // Closing is prevented, so this only produces closeRequested.
    virtual QCoro::Task<void> requestClose() = 0;
    // Allows closing, closes the window, gives store writes in flight up to 2 s to land, then
    // ends the run with exit code 0; never resumes, except with an exception once the run is
    // over and this object is destroyed.
    virtual QCoro::Task<void> quit() = 0;
    virtual QCoro::Task<bool> isFocused() = 0;
    virtual QCoro::Task<bool> isVisible() = 0;
    // A compact always-on-top form of exactly `size` at `alignment` of the screen (for example
    // Qt::AlignTop | Qt::AlignRight); shown, not focused.
    virtual QCoro::Task<void> enterCompact(QSize size, Qt::Alignment alignment) = 0;
    // Back to the normal form and bounds; neither shows, hides nor focuses.
    virtual QCoro::Task<void> leaveCompact() = 0;

Q_SIGNALS:
    // The broadcast stream of window events: nobody listening means the event is lost.
    void windowEvent(halvestra::DesktopWindowEvent event);
};

class PendingWrites;
class WindowService;

// The one implementation, over the native main window.
class NativeDesktopWindow final : public DesktopWindow
{
    Q_OBJECT
public:
    // How the run ends; tests watch it instead of leaving their own event loop.
    using ExitRun = std::function<void(int code)>;

    explicit NativeDesktopWindow(QWidget *window, std::shared_ptr<PendingWrites> writes = nullptr,
                                 ExitRun exitRun = nullptr, QObject *parent = nullptr);
    ~NativeDesktopWindow() override;

    QCoro::Task<void> bringToFront() override;
    QCoro::Task<void> hide() override;
    QCoro::Task<void> minimize() override;
    QCoro::Task<void> toggleMaximize() override;
    QCoro::Task<void> requestClose() override;
    QCoro::Task<void> quit() override;
    QCoro::Task<bool> isFocused() override;
    QCoro::Task<bool> isVisible() override;
    QCoro::Task<void> enterCompact(QSize size, Qt::Alignment alignment) override;
    QCoro::Task<void> leaveCompact() override;

    std::optional<QRect> rememberedNormalBounds() const { return m_normalBounds; }

private:
    WindowService *service() const;
    QPointer<QWidget> m_window;
    std::shared_ptr<PendingWrites> m_writes;
    ExitRun m_exitRun;
    std::optional<QRect> m_normalBounds;
};

inline constexpr QSize desktopWindowSize{1280, 800};
inline constexpr QSize desktopWindowMinimumSize{360, 480};
// How long quitting waits for store writes still in flight.
inline constexpr std::chrono::milliseconds quitWriteGrace{2000};

// The window-management service of a top-level widget (made on first use, a child of it):
// closing prevention with its callback, focus and blur callbacks, placement helpers.
class WindowService : public QObject
{
    Q_OBJECT
public:
    static WindowService *of(QWidget *window);

    QWidget *window() const;
    void setPreventClose(bool prevent) { m_preventClose = prevent; }
    bool preventsClose() const { return m_preventClose; }
    void setAlwaysOnTop(bool onTop);
    void showWithoutFocus();
    void center(QSize size);
    void align(Qt::Alignment alignment);

Q_SIGNALS:
    void closeAttempted();
    void focusGained();
    void focusLost();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowService(QWidget *window);
    bool m_preventClose = false;
};

// True when one argument is exactly "--background".
bool startedInBackground(const QStringList &arguments);

// Prepares the window before the app's first frame: 1280 x 800 centred, minimum 360 x 480,
// title "Halvestra", closing prevented; shown and focused unless `background`.
QCoro::Task<void> prepareDesktopWindow(QWidget *window, bool background);

// The desktop window over the host's main window (AppHost), made on first read.
extern const Provider<std::shared_ptr<DesktopWindow>> desktopWindowProvider;

} // namespace halvestra
