/*
 * Puts modal routes and short messages above a window's content. The layer, found through a
 * property on its window, holds the routes as child widgets and is visible only while it has an
 * open route or a snack, so sync must run after each change to either. A route ends once, by close
 * or by its destructor; either marks the shared outcome as done and queues the coroutine waiting
 * on it. Snacks show one at a time; those without an action leave on a timer, and snackGone then
 * brings up the next queued text.
 */
#include "design/pbx_overlay.h"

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

// The focused widget is noted at construction, so build the route before moving the focus into its
// content, or close would give it back to the wrong widget.
PbxOverlayRoute::PbxOverlayRoute(QWidget *layer)
    : QWidget(layer)
    , m_outcome(std::make_shared<PbxRouteOutcome>())
    , m_previousFocus(QApplication::focusWidget())
{
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(layer->rect());
}

PbxOverlayRoute::~PbxOverlayRoute()
{
    // A route removed without an answer (its window closed) still ends its waiter.
    if (!m_outcome->done) {
        m_outcome->done = true;
        // Tied to qApp because the route is going away, and queued so that the coroutine does not
        // run inside the destructor. The exchange clears the handle, so it is resumed once at
        // most.
        if (auto h = std::exchange(m_outcome->waiter, nullptr))
            QTimer::singleShot(0, qApp, [h] { h.resume(); });
    }
}

void PbxOverlayRoute::close(std::optional<std::any> value)
{
    // The first answer wins. Marking it done before any signal makes a second close from a slot
    // return here.
    if (m_outcome->done)
        return;
    m_outcome->done = true;
    m_outcome->value = std::move(value);
    // Hidden before the focus goes back, as hiding a widget that holds the focus makes Qt move it
    // elsewhere.
    hide();
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    Q_EMIT closed();
    if (auto h = std::exchange(m_outcome->waiter, nullptr))
        QTimer::singleShot(0, qApp, [h] { h.resume(); });
    // close can be reached from a child's own event handler, such as that of a tapped option row,
    // so deletion waits for the event loop.
    deleteLater();
}

void PbxOverlayRoute::setContent(QWidget *content)
{
    m_content = content;
    content->setParent(this);
    content->installEventFilter(this);
    content->show();
    placeContent();
}

void PbxOverlayRoute::placeContent()
{
    if (!m_content)
        return;
    // Content larger than the route is cut down to it: a hint of 400 x 900 in 800 x 600 becomes
    // 400 x 600 at (200, 0).
    const QSize hint = m_content->sizeHint().boundedTo(size());
    m_content->setGeometry(
        QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
}

void PbxOverlayRoute::paintEvent(QPaintEvent *)
{
    if (!m_barrier)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_barrier(pbxThemeOf(this)));
}

void PbxOverlayRoute::mousePressEvent(QMouseEvent *event)
{
    // Presses inside the content that no control took end here too; only the barrier dismisses.
    const bool onContent = m_content && m_content->isVisible() &&
                           m_content->geometry().contains(event->position().toPoint());
    if (m_dismissible && !onContent)
        dismiss();
    event->accept();
}

void PbxOverlayRoute::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Repeats from a held Escape are swallowed, so one long press cannot close several stacked
        // routes in turn.
        if (m_dismissible && !event->isAutoRepeat())
            dismiss();
        event->accept();
        return;
    }
    // Keys never reach the page under a modal route.
    event->accept();
}

void PbxOverlayRoute::resizeEvent(QResizeEvent *)
{
    placeContent();
}

bool PbxOverlayRoute::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the content has handled the request, so placing is left to the next
    // turn of the event loop.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { placeContent(); });
    return QWidget::eventFilter(watched, event);
}

// Keeps Tab inside the route: it walks the window's focus chain, gathers the visible, enabled
// descendants that accept Tab, and returns true on every path so that Qt does not move the focus
// on to the page.
bool PbxOverlayRoute::focusNextPrevChild(bool next)
{
    QList<QWidget *> chain;
    QWidget *w = nextInFocusChain();
    for (int guard = 0; w && w != this && guard < 10000; ++guard, w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            chain.append(w);
    }
    if (chain.isEmpty())
        return true;
    QWidget *current = QApplication::focusWidget();
    qsizetype at = chain.indexOf(current);
    // With no current entry, -1 makes Tab land on 0, and 0 makes Backtab land on the last. The
    // double modulo below wraps negatives: at 0 of 3, going back gives (-1 + 3) % 3 = 2.
    if (at < 0)
        at = next ? -1 : 0;
    const qsizetype n = chain.size();
    QWidget *target = chain[((at + (next ? 1 : -1)) % n + n) % n];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Returns a function that starts a one-shot timer and gives back another that cancels it; the
// QPointer makes a cancel after the timer is gone do nothing.
PbxScheduler pbxTimerScheduler()
{
    return [](std::chrono::milliseconds delay, std::function<void()> fn) {
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        QPointer<QTimer> guard(timer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, fn = std::move(fn)] {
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
    , m_scheduler(pbxTimerScheduler())
{
    setAttribute(Qt::WA_NoSystemBackground);
    window->setProperty(layerProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    window->installEventFilter(this);
    setGeometry(window->rect());
    hide();
}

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
    // Qt moves a raised child to the end of children(), and adopt raises each route, so the last
    // entry is the topmost one.
    return list.isEmpty() ? nullptr : list.last();
}

void PbxOverlayLayer::adopt(PbxOverlayRoute *route)
{
    route->setGeometry(rect());
    connect(route, &PbxOverlayRoute::closed, this,
            [this] { QTimer::singleShot(0, this, [this] { sync(); }); });
    connect(route, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, [this] { sync(); }); });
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
            setGeometry(parentWidget()->rect());
            for (QObject *child : children())
                if (auto *route = qobject_cast<PbxOverlayRoute *>(child))
                    route->setGeometry(rect());
            if (m_snack) {
                const int w = std::min(width() - 32, 560);
                const int h = m_snack->heightForWidth(w);
                m_snack->setGeometry((width() - w) / 2, height() - 16 - h, w, h);
            }
        } else if (event->type() == QEvent::ChildAdded && isVisible()) {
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
        // Lets a late call for a snack already replaced do nothing, instead of taking down the
        // newer one.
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
    if (m_snack) {
        m_queue.append(text);
        return;
    }
    showSnack(text, QString(), {});
}

void PbxOverlayLayer::snackGone()
{
    if (!m_queue.isEmpty()) {
        // Queued texts carry no action, so each gets a timer and the queue keeps moving.
        showSnack(m_queue.takeFirst(), QString(), {});
        return;
    }
    sync();
}

PbxSnack::PbxSnack(const QString &text, const QString &actionLabel, std::function<void()> onAction,
                   QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_label(new PbxText(text, this))
{
    m_label->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.onBrand); });
    if (!actionLabel.isEmpty()) {
        m_action = new PbxButton(PbxButtonKind::text, actionLabel, this);
        m_action->setForegroundFn([](const PbxTheme &t) { return t.colors.brandAccent; });
        connect(m_action, &PbxButton::clicked, this, [this, onAction] {
            if (onAction)
                onAction();
            Q_EMIT actionPressed();
        });
    }
    setAccessibleName(text);
    setPbxAccessibleRole(this, PbxAccessibleRole::liveRegion);
    announcePbxChange(this);
}

QSize PbxSnack::sizeHint() const
{
    return QSize(360, heightForWidth(360));
}

int PbxSnack::heightForWidth(int width) const
{
    const int actionWidth = m_action ? m_action->sizeHint().width() + 8 : 0;
    // At width 560 with an action 80 wide the text gets 560 - 32 - 88 = 440; a text 20 high gives
    // 48, one 40 high gives 68.
    return std::max(48, m_label->heightForWidth(width - 32 - actionWidth) + 28);
}

void PbxSnack::resizeEvent(QResizeEvent *)
{
    const int actionWidth = m_action ? m_action->sizeHint().width() + 8 : 0;
    // Must match the width used in heightForWidth, or the text would wrap differently from the
    // height reserved for it.
    const int textWidth = width() - 32 - actionWidth;
    const int th = m_label->heightForWidth(textWidth);
    m_label->setGeometry(16, (height() - th) / 2, textWidth, th);
    if (m_action) {
        const QSize s = m_action->sizeHint();
        m_action->setGeometry(width() - 8 - s.width(), (height() - s.height()) / 2, s.width(),
                              s.height());
    }
}

void PbxSnack::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(shape, pbxColorsOf(this).brand);
}

} // namespace halvestra
