/*
 * Picks the one pane a narrow window shows and paints the background behind it. paneFor() runs
 * once, in the constructor: the call comes before an open detail, and a detail before the
 * section's list in the mobile shell. The pane sits inside the title bar inset, but m_pane keeps
 * pointing at the pane itself.
 */
#include "app/desktop_shell/desktop_narrow_layout.h"

#include "app/desktop/desktop_title_bar_inset.h"
#include "app/desktop_shell/desktop_detail.h"
#include "app/desktop_shell/desktop_section_screen.h"
#include "app/desktop_shell/desktop_transfer_pane.h"
#include "app/desktop_shell/pane_scope.h"
#include "app/screens/call/call_screen.h"
#include "app/shell/app_shell.h"
#include "design/pbx_theme.h"
#include "runtime/navigation/route_requests.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

QWidget *paneFor(ProviderContainer &container, const DesktopLocation &l, bool callOnScreen,
                 QWidget *parent)
{
    if (l.section == DesktopSection::call || callOnScreen) {
        // The transfer pane needs the location itself to be in the call section. A call that is
        // merely on screen while the location is elsewhere gets the call screen.
        if (l.section == DesktopSection::call && l.transfer)
            return new DesktopTransferPane(container, l.addCall, parent);
        return new CallScreen(container, parent);
    }
    if (l.conversationId || l.newGroup || l.search || l.spaceId) {
        QWidget *detail = desktopDetailFor(l, nullptr, &container);
        // A blank widget stands in when there is no detail, so the scope below has something to
        // wrap.
        if (!detail)
            detail = new QWidget;
        // The way back is fixed from this location: a thread, for example, returns to its
        // conversation.
        return new PaneScope(detail, false, goTo(container, l.listRoute()), parent);
    }
    auto *shell = new AppShell(container, parent);
    const DesktopSectionScreen section = desktopSectionScreen(container, l, shell);
    // The match is filled in by hand, with the section's own route as location, path and pattern
    // alike.
    RouteMatch match;
    match.location = section.route;
    match.path = section.route;
    match.pattern = section.route;
    shell->showPage(match, section.screen);
    return shell;
}

} // namespace

DesktopNarrowLayout::DesktopNarrowLayout(ProviderContainer &container, const DesktopLocation &l,
                                         bool callOnScreen, QWidget *parent)
    : QWidget(parent)
    , m_pane(paneFor(container, l, callOnScreen, this))
{
    setObjectName(QStringLiteral("desktop-narrow-layout"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new DesktopTitleBarInset(m_pane, this));
}

void DesktopNarrowLayout::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), pbxColorsOf(this).background);
}

} // namespace halvestra
