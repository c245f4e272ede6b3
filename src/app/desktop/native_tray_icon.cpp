#include "app/desktop/native_tray_icon.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace halvestra {

namespace {

// There is no template image or .ico on this system: the brand mark serves everywhere.
const QString trayImage = QStringLiteral(":/assets/brand/halvestra-mark.png");

} // namespace

NativeTrayIcon::NativeTrayIcon(QObject *parent)
    : DesktopTrayIcon(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_icon(new QSystemTrayIcon(this))
{
    m_icon->setContextMenu(m_menu.get());
    // A press of either button opens the menu; the right button opens it by itself.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
}

NativeTrayIcon::~NativeTrayIcon()
{
    // The icon lets go of the menu before the menu goes.
    delete m_icon;
}

QCoro::Task<void> NativeTrayIcon::show(bool)
{
    m_icon->setIcon(QIcon(trayImage));
    m_icon->show();
    co_return;
}

QCoro::Task<void> NativeTrayIcon::update(QString tooltip, QList<DesktopTrayEntry> entries)
{
    m_icon->setToolTip(tooltip);
    m_menu->clear();
    for (const DesktopTrayEntry &entry : entries) {
        if (entry.separator) {
            m_menu->addSeparator();
            continue;
        }
        // A name may hold "&", which a menu would read as a mnemonic.
        QString label = entry.label;
        QAction *action = m_menu->addAction(label.replace(u'&', QStringLiteral("&&")));
        action->setEnabled(entry.enabled);
        if (entry.checked) {
            action->setCheckable(true);
            action->setChecked(*entry.checked);
        }
        // Choosing a check item toggles it at once; the check follows the state instead, so it
        // moves only when a refresh says so (a refused change leaves it where it was).
        connect(action, &QAction::triggered, this,
                [this, action, key = entry.key, checked = entry.checked] {
                    if (checked)
                        action->setChecked(*checked);
                    if (!key.isEmpty())
                        Q_EMIT selected(key);
                });
    }
    co_return;
}

const Provider<std::shared_ptr<DesktopTrayIcon>> desktopTrayIconProvider(
    [](Ref &) -> std::shared_ptr<DesktopTrayIcon> { return std::make_shared<NativeTrayIcon>(); },
    {false, "desktopTrayIconProvider"});

} // namespace halvestra
