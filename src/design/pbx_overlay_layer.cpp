/*
 * Keeps an overlay layer on a window: a child widget as large as the window that stacks modal
 * routes and shows one snack at a time. adopt takes a route in, and the route's closed and
 * destroyed signals lead back to sync, which decides whether the layer is visible, on top and open
 * to the mouse. Snacks replace each other or wait in a queue; when one goes, snackGone shows the
 * next or lets sync hide the layer.
 */
#include "design/pbx_overlay_layer.h"

#include "design/pbx_overlay_route.h"
#include "design/pbx_snack.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_button.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace halvestra {

namespace {

const char *const layerProperty = "_pbx_overlay_layer";

} // namespace

// The timers are children of owner, so they go when it is destroyed and no pending callback runs
// after that. The layer passes itself.
PbxScheduler pbxTimerScheduler(QObject *owner)
{
    return [owner](std::chrono::milliseconds delay, std::function<void()> fn) {
        auto *timer = new QTimer(owner);
        timer->setSingleShot(true);
        QPointer<QTimer> guard(timer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, fn = std::move(fn)] {
            // Deletion is deferred, so fn, which is held by this connection, still exists while it
            // runs.
            timer->deleteLater();
            fn();
        });
        timer->start(delay);
        return std::function<void()>([guard] {
            if (guard)
                guard->deleteLater();
        });
    };
}

PbxOverlayLayer::PbxOverlayLayer(QWidget *window)
    : QWidget(window)
    , m_scheduler(pbxTimerScheduler(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    window->setProperty(layerProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    window->installEventFilter(this);
    setGeometry(window->rect());
    hide();
}

// Creates the layer on first use and then returns the same one for other widgets of that window.
// context must not be null.
PbxOverlayLayer *PbxOverlayLayer::of(QWidget *context)
{
    QWidget *window = context->window();
    const QVariant v = window->property(layerProperty);
    if (v.isValid())
        if (auto *layer = qobject_cast<PbxOverlayLayer *>(v.value<QObject *>()))
            return layer;
    return new PbxOverlayLayer(window);
}

QList<PbxOverlayRoute *> PbxOverlayLayer::routes() const
{
    QList<PbxOverlayRoute *> list;
    for (QObject *child : children())
        if (auto *route = qobject_cast<PbxOverlayRoute *>(child))
            if (!route->isClosed())
                list.append(route);
    return list;
}

PbxOverlayRoute *PbxOverlayLayer::topRoute() const
{
    const QList<PbxOverlayRoute *> list = routes();
    return list.isEmpty() ? nullptr : list.last();
}

void PbxOverlayLayer::adopt(PbxOverlayRoute *route)
{
    route->setGeometry(rect());
    // Counting waits a turn, until the route has finished closing or being destroyed.
    connect(route, &PbxOverlayRoute::closed, this,
            [this] { QTimer::singleShot(0, this, [this] { sync(); }); });
    connect(route, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, [this] { sync(); }); });
    // The layer is shown first, then the route, and last the snack goes back on top of the route.
    sync();
    route->show();
    route->raise();
    if (m_snack)
        m_snack->raise();
}

void PbxOverlayLayer::sync()
{
    const bool busy = !routes().isEmpty() || m_snack;
    // Without routes the layer only shows the snack and lets clicks through elsewhere.
    setAttribute(Qt::WA_TransparentForMouseEvents, routes().isEmpty());
    setVisible(busy);
    if (busy)
        raise();
}

bool PbxOverlayLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) {
            // Routes follow the layer's new size below and re-centre their content in their own
            // resizeEvent.
            setGeometry(parentWidget()->rect());
            for (QObject *child : children())
                if (auto *route = qobject_cast<PbxOverlayRoute *>(child))
                    route->setGeometry(rect());
            if (m_snack) {
                // The side gap is 16 until the cap applies: a window 400 wide gives 368 at x 16,
                // one 1000 wide gives 560 at x 220.
                const int w = std::min(width() - 32, 560);
                const int h = m_snack->heightForWidth(w);
                m_snack->setGeometry((width() - w) / 2, height() - 16 - h, w, h);
            }
        } else if (event->type() == QEvent::ChildAdded && isVisible()) {
            // A widget newly added to the window would cover the layer; raising waits until it has
            // been set up.
            QTimer::singleShot(0, this, [this] { raise(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PbxOverlayLayer::showSnack(const QString &text, const QString &actionLabel,
                                std::function<void()> onAction)
{
    // At most one snack: the new one replaces the visible one at once.
    if (m_cancelSnackTimer)
        std::exchange(m_cancelSnackTimer, nullptr)();
    if (m_snack)
        delete m_snack.data();
    auto *snack = new PbxSnack(text, actionLabel, onAction, this);
    m_snack = snack;
    const int w = std::min(width() - 32, 560);
    const int h = snack->heightForWidth(w);
    snack->setGeometry((width() - w) / 2, height() - 16 - h, w, h);
    auto hideIt = [this, guard = QPointer<PbxSnack>(snack)] {
        if (guard && guard == m_snack) {
            delete guard.data();
            m_cancelSnackTimer = nullptr;
            snackGone();
        }
    };
    connect(snack, &PbxSnack::actionPressed, this, hideIt);
    // A snack with an action stays until it is used or replaced.
    if (actionLabel.isEmpty())
        m_cancelSnackTimer = m_scheduler(snackDuration, hideIt);
    sync();
    snack->show();
    snack->raise();
}

void PbxOverlayLayer::queueSnack(const QString &text)
{
    // Unlike showSnack, this waits its turn. showSnack leaves the queue alone, so queued texts
    // still follow after a replacement.
    if (m_snack) {
        m_queue.append(text);
        return;
    }
    showSnack(text, QString(), {});
}

void PbxOverlayLayer::snackGone()
{
    if (!m_queue.isEmpty()) {
        showSnack(m_queue.takeFirst(), QString(), {});
        return;
    }
    sync();
}

} // namespace halvestra
