/*
 * Runs one modal route from construction to its single answer. close() stores the outcome, hides
 * the widget, gives focus back, signals, and then resumes the waiting coroutine from a zero timer.
 * The outcome sits in a shared object that awaiters also hold, so the result stays readable after
 * the widget has deleted itself. While open, the route takes the presses and keys that its content
 * leaves over and keeps Tab among its own descendants.
 */
#include "design/pbx_overlay_route.h"

#include "design/pbx_overlay_layer.h"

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
        // The value stays empty, so the waiter sees the same result as after a dismissal. The
        // timer hangs on qApp because this object is going away.
        if (auto h = std::exchange(m_outcome->waiter, nullptr))
            QTimer::singleShot(0, qApp, [h] { h.resume(); });
    }
}

void PbxOverlayRoute::close(std::optional<std::any> value)
{
    // The first close wins: a later close() or dismiss() changes nothing, and the destructor finds
    // the outcome done.
    if (m_outcome->done)
        return;
    m_outcome->done = true;
    m_outcome->value = std::move(value);
    hide();
    // Null when the widget that had focus was deleted while the route was open.
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    Q_EMIT closed();
    // Taking the handle out first makes sure it is resumed once. The timer lets close() return
    // before the coroutine goes on.
    if (auto h = std::exchange(m_outcome->waiter, nullptr))
        QTimer::singleShot(0, qApp, [h] { h.resume(); });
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
    // A hint larger than the route is cut to fit, then centred: in a 400x300 route a 500x100 hint
    // becomes 400x100 at (0, 100).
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
    // The filter sees the request before the content does, so placing waits one turn for the
    // content's layout to settle its new size hint.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { placeContent(); });
    return QWidget::eventFilter(watched, event);
}

bool PbxOverlayRoute::focusNextPrevChild(bool next)
{
    QList<QWidget *> chain;
    QWidget *w = nextInFocusChain();
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // route; the guard bounds it.
    for (int guard = 0; w && w != this && guard < 10000; ++guard, w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            chain.append(w);
    }
    if (chain.isEmpty())
        return true;
    QWidget *current = QApplication::focusWidget();
    qsizetype at = chain.indexOf(current);
    // With focus outside the chain, forward starts at the first entry and backward at the last.
    if (at < 0)
        at = next ? -1 : 0;
    const qsizetype n = chain.size();
    // Adding n keeps the index positive. With three entries, forward from 2 gives 0, and backward
    // from 0 gives (-1 + 3) % 3 = 2.
    QWidget *target = chain[((at + (next ? 1 : -1)) % n + n) % n];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

std::optional<int> pbxChosenIndex(const std::optional<std::any> &result)
{
    if (!result)
        return std::nullopt;
    // The value must hold exactly an int; another type makes any_cast throw std::bad_any_cast.
    return std::any_cast<int>(*result);
}

} // namespace halvestra
