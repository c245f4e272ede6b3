/*
 * Wraps the phone status banner in a softly tinted strip that acts as one button. The banner only
 * displays; the outer widget takes the mouse and the keys, and both lead to open(), which sends
 * the router to the call route.
 */
#include "app/desktop_shell/desktop_call_line.h"

#include "app/desktop/desktop_chrome.h"
#include "app/router/app_router.h"
#include "app/shell/phone_status_banner.h"
#include "design/pbx_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

DesktopCallLine::DesktopCallLine(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_banner(new PhoneStatusBanner(container, this))
{
    setObjectName(QStringLiteral("desktop-call-line"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->addWidget(m_banner);
    // The line is one target: presses on the banner's text reach this widget.
    m_banner->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DesktopCallLine::open()
{
    m_container.read(appRouterProvider)->router()->go(QStringLiteral("/call"));
}

void DesktopCallLine::mouseReleaseEvent(QMouseEvent *event)
{
    // The widget that took the press also gets the release, even outside its bounds; the rect
    // check lets the user cancel by dragging off the line.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
}

void DesktopCallLine::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        open();
        return;
    }
    // Other keys go to the base class, which leaves them for the parent to handle.
    QWidget::keyPressEvent(event);
}

void DesktopCallLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = desktopControlRadius(this);
    painter.setPen(hasFocus() ? QPen(pbxColorsOf(this).focus, 2) : Qt::NoPen);
    painter.setBrush(pbxColorsOf(this).primarySoft);
    // The inset of 1 px leaves room for the outer half of the 2-px focus ring, which would
    // otherwise be clipped at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
}

} // namespace halvestra
