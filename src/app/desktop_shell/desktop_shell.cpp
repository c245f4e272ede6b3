#include "app/desktop_shell/desktop_shell.h"

#include "app/desktop_shell/desktop_chat_area.h"
#include "app/desktop_shell/desktop_location.h"
#include "app/desktop_shell/desktop_narrow_layout.h"
#include "app/desktop_shell/desktop_wide_layout.h"
#include "app/router/app_router.h"
#include "features/chat/chat_notifications_controller.h"
#include "features/chat/collaboration_summary.h"
#include "features/phone/phone_controller.h"

#include <QVBoxLayout>

namespace halvestra {

namespace {

QString text(const std::optional<QString> &value)
{
    return value ? QStringLiteral("=") + *value : QStringLiteral("-");
}

// Everything a layout is built from: a layout is rebuilt only when this changes, so the
// screens keep their state across unrelated changes.
QString layoutKey(const DesktopLocation &l, bool wide, bool roomForSide, bool chatUsable,
                  bool callOnScreen)
{
    QStringList parts{
        wide ? QStringLiteral("wide") : QStringLiteral("narrow"), QString::number(int(l.section)),
        // The wide calls area stays across its views and follows them itself.
        wide && l.section == DesktopSection::calls ? QString() : QString::number(int(l.callsView)),
        text(l.conversationId), text(l.threadRootId), text(l.spaceId), text(l.folder),
        QString::number(int(l.details) | int(l.newGroup) << 1 | int(l.search) << 2 |
                        int(l.trash) << 3 | int(l.transfer) << 4 | int(l.addCall) << 5)};
    if (wide && l.section == DesktopSection::chat)
        parts << QString::number(int(roomForSide) | int(chatUsable) << 1);
    if (!wide)
        parts << QString::number(int(callOnScreen));
    return parts.join(u'|');
}

} // namespace

DesktopShell::DesktopShell(ProviderContainer &container, QWidget *parent)
    : ShellView(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("desktop-shell"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    connect(container.read(appRouterProvider)->router(), &Router::changed, this,
            [this] { follow(); });
    container.select(
        this, phoneControllerProvider, [](const PhoneState &s) { return s.showsCallScreen(); },
        [this](bool) { follow(); });
    container.select(
        this, collaborationSummaryProvider,
        [](const CollaborationSummary &s) { return s.chatUsable(); }, [this](bool) { follow(); });
    // Chat notices open their conversations while the shell is shown.
    container.watch(this, chatNotificationsProvider, [](const std::monostate &) {});
}

DesktopShell::~DesktopShell() = default;

void DesktopShell::showPage(const RouteMatch &, QWidget *page)
{
    // The pages only keep the router's bookkeeping: they take no space and show nothing.
    if (m_page != page) {
        delete m_page.data();
        m_page = page;
    }
    if (page) {
        page->setParent(this);
        page->hide();
    }
    follow();
}

void DesktopShell::resizeEvent(QResizeEvent *event)
{
    ShellView::resizeEvent(event);
    follow();
}

void DesktopShell::showEvent(QShowEvent *event)
{
    ShellView::showEvent(event);
    follow();
}

void DesktopShell::follow()
{
    // A shell under a pushed page catches up when it shows again.
    if (!isVisible() || width() <= 0)
        return;
    const QString visible = m_container.read(appRouterProvider)->router()->visibleLocation();
    const DesktopLocation l = DesktopLocation::parse(visible);
    const bool wide = width() >= wideFrom;
    const bool roomForSide = width() >= DesktopChatArea::sidePaneWidth;
    const bool chatUsable = m_container.read(collaborationSummaryProvider)->state().chatUsable();
    const bool callOnScreen = m_container.read(phoneControllerProvider)->state().showsCallScreen();
    const QString key = layoutKey(l, wide, roomForSide, chatUsable, callOnScreen);
    if (key == m_key && m_view) {
        if (auto *wideLayout = qobject_cast<DesktopWideLayout *>(m_view.data()))
            wideLayout->follow(l);
        return;
    }
    m_key = key;
    m_wide = wide;
    if (m_view) {
        // The old layout may be running the click that navigated here: it goes after this event.
        layout()->removeWidget(m_view);
        m_view->hide();
        m_view->deleteLater();
    }
    if (wide)
        m_view = new DesktopWideLayout(m_container, l, width(), this);
    else
        m_view = new DesktopNarrowLayout(m_container, l, callOnScreen, this);
    layout()->addWidget(m_view);
    m_view->show();
}

} // namespace halvestra
