/*
 * Lays out a custom title bar and keeps its call status current. Two sources redraw the status
 * through render(): the watch on the phone controller, and a one-second timer that runs only while
 * there is a status to show. The caption buttons and a left double click go the other way, through
 * runOnWindow() to the shared desktop window, and nothing here waits for the outcome.
 */
#include "app/desktop/desktop_windows_title_bar.h"

#include "app/desktop/desktop_call_status.h"
#include "app/desktop/desktop_window.h"
#include "design/desktop_caption_button.h"
#include "design/desktop_drag_area.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <chrono>

namespace halvestra {

namespace {

using WindowOperation = QCoro::Task<void> (DesktopWindow::*)();

// Window operations run through the desktop window; their failures change nothing here.
void runOnWindow(ProviderContainer &container, WindowOperation operation)
{
    const std::shared_ptr<DesktopWindow> window = container.read(desktopWindowProvider);
    if (!window)
        return;
    // The call starts the operation, and an exception inside the coroutine lands in the returned
    // task. NativeDesktopWindow, for example, throws once the main window is gone; ignoreTaskError
    // keeps that away from the click handler.
    auto task = ((*window).*operation)();
    unawaited(std::move(task), ignoreTaskError);
}

} // namespace

DesktopWindowsTitleBar::DesktopWindowsTitleBar(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_status(new PbxText(QString(), this))
{
    setObjectName(QStringLiteral("desktop-windows-title-bar"));
    setFixedHeight(barHeight);
    const AppLocalizations &l10n = AppLocalizations::of(parent ? parent : this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *titles = new QWidget;
    auto *titleRow = new QHBoxLayout(titles);
    titleRow->setContentsMargins(16, 0, 0, 0);
    titleRow->setSpacing(10);
    auto *product = new PbxText(l10n.appTitle(), titles);
    product->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.text); });
    titleRow->addWidget(product, 0, Qt::AlignVCenter);
    m_status->setParent(titles);
    m_status->setMaxLines(1);
    m_status->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.text); });
    // Stretch 1 hands the status all the width the product name leaves.
    titleRow->addWidget(m_status, 1, Qt::AlignVCenter);
    auto *drag = new DesktopDragArea(titles, this);
    row->addWidget(drag, 1);

    // The order here is both the order on screen and the index captionButton() takes: 0 minimises,
    // 1 maximises or restores, 2 asks to close.
    const struct
    {
        DesktopCaptionButton::Kind kind;
        QString label;
        WindowOperation operation;
    } captions[] = {
        {DesktopCaptionButton::Kind::minimize, l10n.desktopTitleMinimize(),
         &DesktopWindow::minimize},
        {DesktopCaptionButton::Kind::maximize, l10n.desktopTitleMaximize(),
         &DesktopWindow::toggleMaximize},
        // The call presenter decides what closing means.
        {DesktopCaptionButton::Kind::close, l10n.desktopTitleClose(), &DesktopWindow::requestClose},
    };
    for (const auto &caption : captions) {
        auto *button = new DesktopCaptionButton(caption.kind, caption.label, this);
        // The operation is copied into the handler because the table is local and ends with the
        // constructor.
        connect(button, &QAbstractButton::clicked, this,
                [this, op = caption.operation] { runOnWindow(m_container, op); });
        row->addWidget(button);
        m_captions.append(button);
    }

    container.watch(this, phoneControllerProvider, [this](const PhoneState &) { render(); });
    // Shows a call that was already running when the bar was made, without waiting for the next
    // phone change.
    render();
}

DesktopWindowsTitleBar::~DesktopWindowsTitleBar() = default;

QString DesktopWindowsTitleBar::status() const
{
    return m_status->text();
}

QAbstractButton *DesktopWindowsTitleBar::captionButton(int index) const
{
    // An index outside the table gives null instead of failing.
    return m_captions.value(index);
}

void DesktopWindowsTitleBar::render()
{
    const std::shared_ptr<AppClock> clock = m_container.read(appClockProvider);
    const PhoneState &phone = m_container.read(phoneControllerProvider)->state();
    const std::optional<QString> status =
        desktopCallStatus(AppLocalizations::of(this), phone, clock->now());
    const QString shown = status.value_or(QString());
    // A tick that yields the same text stops here, so assistive technology hears of a new name
    // only when the words differ.
    if (shown != m_status->text()) {
        m_status->setText(shown);
        m_status->setAccessibleName(shown);
        QAccessibleEvent changed(m_status, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    m_status->setVisible(status.has_value());
    if (!status) {
        // Without a status the timer stops; the phone watch calls render() for the next call,
        // which starts it again.
        m_tick.cancel();
        return;
    }
    // Phone changes during a call also land here, so a running timer is kept and not replaced on
    // each of them.
    if (!m_tick.isActive()) {
        // The timer dies with the bar, so a tick never reaches a bar that is gone.
        m_tick = clock->periodic(std::chrono::seconds(1), [this] { render(); });
    }
}

void DesktopWindowsTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // This is the maximise button's operation, so a double click on a maximised window restores
    // it.
    if (event->button() == Qt::LeftButton)
        runOnWindow(m_container, &DesktopWindow::toggleMaximize);
}

void DesktopWindowsTitleBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), pbxColorsOf(this).muted);
}

} // namespace halvestra
