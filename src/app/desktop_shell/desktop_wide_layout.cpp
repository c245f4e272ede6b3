/*
 * Builds the two columns of the wide window: the rail and, beside it, one area widget picked from
 * the location. The pick is made once, in the constructor. After that follow() only hands a new
 * location to a calls area, so showing another section takes a new layout. The update nudge is a
 * child of the layout but not part of its row, so it floats over both columns.
 */
#include "app/desktop_shell/desktop_wide_layout.h"

#include "app/desktop_shell/desktop_calls_area.h"
#include "app/desktop_shell/desktop_chat_area.h"
#include "app/desktop_shell/desktop_dock_slot.h"
#include "app/desktop_shell/desktop_rail.h"
#include "app/desktop_shell/desktop_section_screen.h"
#include "app/desktop_shell/desktop_transfer_pane.h"
#include "app/desktop_updates/desktop_update_nudge.h"
#include "app/pages/placeholder_page.h"
#include "app/screens/call/call_screen.h"
#include "app/screens/contacts/desktop_contacts_area.h"
#include "app/shell/phone_status_banner.h"
#include "design/pbx_theme.h"
#include "runtime/navigation/routes.h"

#include <QHBoxLayout>
#include <QPainter>

namespace halvestra {

namespace {

QWidget *areaFor(ProviderContainer &container, const DesktopLocation &l, int shellWidth,
                 QWidget *parent)
{
    // Without a default, a compiler can warn about a section that has no case. Each section needs
    // one, since the constructor uses the area straight away.
    switch (l.section) {
    case DesktopSection::chat:
        return new DesktopChatArea(container, l, shellWidth, parent);
    case DesktopSection::calls:
        return new DesktopCallsArea(container, l, parent);
    case DesktopSection::contacts:
        return new DesktopContactsArea(
            container,
            new DesktopDockSlot(container, new PhoneStatusBanner(container, parent), parent),
            parent);
    case DesktopSection::files:
        // The places for files arrive with the desktop files area.
        return new PlaceholderPage(QStringLiteral("DesktopFilesArea"), Routes::files(), parent);
    case DesktopSection::settings:
        return desktopSectionScreen(container, l, parent).screen;
    case DesktopSection::call:
        // addCall counts only together with transfer: with addCall set and transfer unset, the
        // plain call screen is shown.
        if (l.transfer)
            return new DesktopTransferPane(container, l.addCall, parent);
        return new CallScreen(container, parent);
    }
    return nullptr;
}

} // namespace

DesktopWideLayout::DesktopWideLayout(ProviderContainer &container, const DesktopLocation &l,
                                     int shellWidth, QWidget *parent)
    : QWidget(parent)
    , m_rail(new DesktopRail(container, l.section, this))
{
    setObjectName(QStringLiteral("desktop-wide-layout"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_rail);
    m_area = areaFor(container, l, shellWidth, this);
    // An area that named itself keeps its name, as the transfer pane does with "transfer-pane";
    // the others become "desktop-area".
    m_area->setObjectName(m_area->objectName().isEmpty() ? QStringLiteral("desktop-area")
                                                         : m_area->objectName());
    // Stretch 1 against the rail's 0 gives the area the spare width.
    row->addWidget(m_area, 1);
    new DesktopUpdateNudge(container, this);
}

void DesktopWideLayout::follow(const DesktopLocation &location)
{
    // For other areas the cast gives null and the new location is ignored.
    if (auto *calls = qobject_cast<DesktopCallsArea *>(m_area))
        calls->follow(location);
}

void DesktopWideLayout::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), pbxColorsOf(this).background);
}

} // namespace halvestra
