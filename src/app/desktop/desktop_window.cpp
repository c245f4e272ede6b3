#include "app/desktop/desktop_window.h"

#include "l10n/app_localizations.h"

#include "app/app_host.h"
#include "runtime/async/signal_wait.h"
#include "runtime/storage/pending_writes.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <stdexcept>

namespace halvestra {

DesktopWindow::~DesktopWindow() = default;

WindowService::WindowService(QWidget *window)
    : QObject(window)
{
    setObjectName(QStringLiteral("halvestra-window-service"));
    window->installEventFilter(this);
}

WindowService *WindowService::of(QWidget *window)
{
    if (auto *existing = window->findChild<WindowService *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new WindowService(window);
}

QWidget *WindowService::window() const
{
    return static_cast<QWidget *>(parent());
}

bool WindowService::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parent())
        return false;
    switch (event->type()) {
    case QEvent::Close:
        if (m_preventClose) {
            event->ignore();
            Q_EMIT closeAttempted();
            return true;
        }
        break;
    case QEvent::WindowActivate:
        Q_EMIT focusGained();
        break;
    case QEvent::WindowDeactivate:
        Q_EMIT focusLost();
        break;
    default:
        break;
    }
    return false;
}

void WindowService::setAlwaysOnTop(bool onTop)
{
    QWidget *w = window();
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing a window flag re-creates the native window hidden; keep its visibility.
    const bool wasVisible = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible)
        showWithoutFocus();
}

void WindowService::showWithoutFocus()
{
    QWidget *w = window();
    const bool had = w->testAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->show();
    w->setAttribute(Qt::WA_ShowWithoutActivating, had);
}

namespace {
QRect availableArea(QWidget *w)
{
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}
} // namespace

void WindowService::center(QSize size)
{
    QWidget *w = window();
    w->resize(size);
    w->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, availableArea(w)));
}

void WindowService::align(Qt::Alignment alignment)
{
    QWidget *w = window();
    const QRect area = availableArea(w);
    // The frame, not just the client area, goes to the screen's edge.
    const QMargins frame(w->geometry().left() - w->frameGeometry().left(),
                         w->geometry().top() - w->frameGeometry().top(),
                         w->frameGeometry().right() - w->geometry().right(),
                         w->frameGeometry().bottom() - w->geometry().bottom());
    const QRect outer =
        QStyle::alignedRect(Qt::LeftToRight, alignment, w->size().grownBy(frame), area);
    // move() places the frame's corner.
    w->move(outer.topLeft());
}

NativeDesktopWindow::NativeDesktopWindow(QWidget *window, std::shared_ptr<PendingWrites> writes,
                                         ExitRun exitRun, QObject *parent)
    : DesktopWindow(parent)
    , m_window(window)
    , m_writes(writes ? std::move(writes) : std::make_shared<PendingWrites>())
    , m_exitRun(exitRun ? std::move(exitRun) : [](int code) { QCoreApplication::exit(code); })
{
    // Without a main window (a run with no host) there are no events, and every request fails.
    if (!window)
        return;
    WindowService *s = WindowService::of(window);
    // Only these three callbacks make events.
    connect(s, &WindowService::closeAttempted, this,
            [this] { Q_EMIT windowEvent(DesktopWindowEvent::closeRequested); });
    connect(s, &WindowService::focusGained, this,
            [this] { Q_EMIT windowEvent(DesktopWindowEvent::focused); });
    connect(s, &WindowService::focusLost, this,
            [this] { Q_EMIT windowEvent(DesktopWindowEvent::blurred); });
}

NativeDesktopWindow::~NativeDesktopWindow() = default;

WindowService *NativeDesktopWindow::service() const
{
    if (!m_window)
        throw std::runtime_error("the main window is gone");
    return WindowService::of(m_window);
}

QCoro::Task<void> NativeDesktopWindow::bringToFront()
{
    QWidget *w = service()->window();
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
    co_return;
}

QCoro::Task<void> NativeDesktopWindow::hide()
{
    service()->window()->hide();
    co_return;
}

QCoro::Task<void> NativeDesktopWindow::minimize()
{
    service()->window()->showMinimized();
    co_return;
}

QCoro::Task<void> NativeDesktopWindow::toggleMaximize()
{
    QWidget *w = service()->window();
    if (w->isMaximized())
        w->showNormal();
    else
        w->showMaximized();
    co_return;
}

QCoro::Task<void> NativeDesktopWindow::requestClose()
{
    service()->window()->close();
    co_return;
}

QCoro::Task<void> NativeDesktopWindow::quit()
{
    WindowService *s = service();
    s->setPreventClose(false);
    s->window()->close();
    // A preference changed just before quitting must not be lost with the process; a store
    // that hangs must not keep the app from ending either.
    const auto writes = m_writes;
    const ExitRun exitRun = m_exitRun;
    auto settle = writes->settle(quitWriteGrace);
    co_await std::move(settle);
    exitRun(0);
    // Nothing after quit runs: the caller resumes only when this object goes away with the
    // run, and then with an exception, so no code of its runs on and its frames are freed.
    auto runEnded = waitForSignal(static_cast<QObject *>(this), &QObject::destroyed);
    co_await std::move(runEnded);
    throw std::runtime_error("the run has ended");
}

QCoro::Task<bool> NativeDesktopWindow::isFocused()
{
    co_return service()->window()->isActiveWindow();
}

QCoro::Task<bool> NativeDesktopWindow::isVisible()
{
    co_return service()->window()->isVisible();
}

QCoro::Task<void> NativeDesktopWindow::enterCompact(QSize size, Qt::Alignment alignment)
{
    WindowService *s = service();
    QWidget *w = s->window();
    // Going from one compact form to another keeps the bounds of the normal form.
    if (!m_normalBounds)
        m_normalBounds = w->geometry();
    // Asking the window manager to un-minimise a window counts as the user's wish to use it, and
    // it hands the window the focus; withdrawn and shown anew, the window comes back unfocused.
    if (w->isMinimized()) {
        w->hide();
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    }
    w->setMinimumSize(size);
    w->resize(size);
    s->align(alignment);
    s->setAlwaysOnTop(true);
    s->showWithoutFocus();
    co_return;
}

QCoro::Task<void> NativeDesktopWindow::leaveCompact()
{
    WindowService *s = service();
    QWidget *w = s->window();
    const std::optional<QRect> bounds = std::exchange(m_normalBounds, std::nullopt);
    s->setAlwaysOnTop(false);
    w->setMinimumSize(desktopWindowMinimumSize);
    if (bounds)
        w->setGeometry(*bounds);
    co_return;
}

bool startedInBackground(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--background"));
}

QCoro::Task<void> prepareDesktopWindow(QWidget *window, bool background)
{
    if (!window)
        throw std::runtime_error("no main window to prepare");
    WindowService *s = WindowService::of(window);
    window->setMinimumSize(desktopWindowMinimumSize);
    s->center(desktopWindowSize);
    window->setWindowTitle(lookupAppLocalizations(u"en").appTitle());
    // The system title bar stays on Linux: there is no hidden-title-bar form with the window
    // buttons kept, and the window manager's decorations are what users expect here.
    s->setPreventClose(true);
    if (!background) {
        window->show();
        window->raise();
        window->activateWindow();
    }
    co_return;
}

const Provider<std::shared_ptr<DesktopWindow>> desktopWindowProvider(
    [](Ref &ref) -> std::shared_ptr<DesktopWindow> {
        return std::make_shared<NativeDesktopWindow>(AppHost::mainWindow(),
                                                     ref.read(pendingWritesProvider));
    },
    {false, "desktopWindowProvider"});

} // namespace halvestra
