/*
 * Turns the update state into a floating card at the lower left of its parent. Each state change
 * runs render(), which either hides the card or builds a new page, fixes the width, and lets
 * place() work out height and position. Resizes of the parent reach place() through the event
 * filter, with no rebuild. The widget is larger than the visible card by shadowRoom, and both
 * placing and painting allow for that.
 */
#include "app/desktop_updates/desktop_update_nudge.h"

#include "app/desktop_updates/update_view_parts.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_shadows.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/desktop/desktop_update_controller.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// Shared by the shadow and the card, so that their corners match.
constexpr qreal radius = 16;

} // namespace

DesktopUpdateNudge::DesktopUpdateNudge(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_outer(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("desktop-update-nudge"));
    m_outer->setContentsMargins(shadowRoom);
    // The parent must not be null: its resizes arrive here, and place() measures against its
    // height.
    parent->installEventFilter(this);
    container.watch(this, desktopUpdateControllerProvider,
                    [this](const DesktopUpdateState &) { render(); });
    render();
}

void DesktopUpdateNudge::render()
{
    const AppLocalizations &l10n = AppLocalizations::of(parentWidget());
    const DesktopUpdateState state = m_container.read(desktopUpdateControllerProvider)->state();
    // Taken before m_content is replaced, since the announcement at the end compares the old card
    // with the new.
    const bool wasLive = m_content && m_content->live;
    m_content = updateNudgeContent(l10n, state);
    // The old page leaves the layout now but is deleted later, because a click on one of its own
    // buttons may have led here.
    if (m_page) {
        m_outer->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
        m_page = nullptr;
    }
    if (!m_content) {
        hide();
        return;
    }
    m_page = new QWidget(this);
    auto *column = new QVBoxLayout(m_page);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(6);
    auto *title = new PbxText(m_content->title, m_page);
    title->setObjectName(QStringLiteral("update-nudge-title"));
    title->setStyleFn([](const PbxTheme &t) { return t.text.titleMedium; });
    title->setHeading(true);
    if (m_content->live)
        setPbxAccessibleRole(title, PbxAccessibleRole::liveRegion);
    column->addWidget(title);
    auto *body = new PbxText(m_content->body, m_page);
    body->setObjectName(QStringLiteral("update-nudge-body"));
    body->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    column->addWidget(body);
    column->addSpacing(8);
    auto *row = new QHBoxLayout;
    addUpdateButtons(row, m_content->buttons, this, m_container);
    // Adding the row to the page's column moves its buttons under the page, so they go with it at
    // the next rebuild.
    column->addLayout(row);
    m_outer->addWidget(m_page);
    // Shown at once, not on the layout's later turn: a hidden page counts for no height, and
    // while the card is on screen (a countdown rebuilds it every second) it would shrink to none.
    m_page->show();
    // 340 + 20 + 20 = 380. This comes before place(), which derives the height from the current
    // width.
    setFixedWidth(cardWidth + shadowRoom.left() + shadowRoom.right());
    place();
    show();
    raise();
    // Only a live card that follows a live one is announced here; the first has just its live
    // region role.
    if (m_content->live && wasLive)
        announcePbxChange(title);
}

void DesktopUpdateNudge::place()
{
    const int height = m_outer->totalHeightForWidth(width());
    resize(width(), height);
    // With a parent 800 high and a height of 200, y is 800 - 96 - 200 + 36 = 540. The card's
    // visible bottom is then 540 + 200 - 36 = 704, which is 96 above the parent's. On the left, 76
    // + 20 gives 96 too.
    move(inset - shadowRoom.left(),
         parentWidget()->height() - inset - height + shadowRoom.bottom());
}

bool DesktopUpdateNudge::eventFilter(QObject *watched, QEvent *event)
{
    // Without content the card is hidden and needs no place; the next render() gives it one.
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_content)
        place();
    return QWidget::eventFilter(watched, event);
}

void DesktopUpdateNudge::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).marginsRemoved(QMarginsF(shadowRoom));
    paintPbxShadows(painter, card, radius, theme.shadows.raised);
    QPainterPath path;
    // The half pixel inset lets the 1 px border fall on whole pixels instead of blurring over two.
    path.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, theme.colors.raised);
    painter.setPen(QPen(theme.colors.border, 1));
    painter.drawPath(path);
}

} // namespace halvestra
