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

namespace {

bool sameShape(const QList<DesktopTrayEntry> &a, const QList<DesktopTrayEntry> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].separator != b[i].separator || a[i].key != b[i].key)
            return false;
    }
    return true;
}

void apply(QAction *action, const DesktopTrayEntry &entry)
{
    // A name may hold "&", which a menu would read as a mnemonic.
    QString label = entry.label;
    action->setText(label.replace(u'&', QStringLiteral("&&")));
    action->setEnabled(entry.enabled);
    action->setCheckable(entry.checked.has_value());
    action->setChecked(entry.checked.value_or(false));
}

} // namespace

QCoro::Task<void> NativeTrayIcon::update(QString tooltip, QList<DesktopTrayEntry> entries)
{
    m_icon->setToolTip(tooltip);
    // The same entries in the same order change in place: a menu a panel shows keeps its items,
    // so a choice made while the menu refreshes still reaches its entry.
    const bool inPlace = sameShape(m_entries, entries);
    m_entries = std::move(entries);
    if (!inPlace) {
        rebuild();
        co_return;
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_actions[i])
            apply(m_actions[i], m_entries[i]);
    }
}

void NativeTrayIcon::rebuild()
{
    m_menu->clear();
    m_actions.clear();
    for (const DesktopTrayEntry &entry : std::as_const(m_entries)) {
        if (entry.separator) {
            m_menu->addSeparator();
            m_actions.append(nullptr);
            continue;
        }
        QAction *action = m_menu->addAction(QString());
        apply(action, entry);
        connect(action, &QAction::triggered, this, [this, action] { chosen(action); });
        m_actions.append(action);
    }
}

void NativeTrayIcon::chosen(QAction *action)
{
    const qsizetype at = m_actions.indexOf(action);
    if (at < 0)
        return;
    const DesktopTrayEntry entry = m_entries[at];
    // Choosing a check item toggles it at once; the check follows the state instead, so it moves
    // only when a refresh says so (a refused change leaves it where it was).
    if (entry.checked)
        action->setChecked(*entry.checked);
    if (!entry.key.isEmpty())
        Q_EMIT selected(entry.key);
}

const Provider<std::shared_ptr<DesktopTrayIcon>> desktopTrayIconProvider(
    [](Ref &) -> std::shared_ptr<DesktopTrayIcon> { return std::make_shared<NativeTrayIcon>(); },
    {false, "desktopTrayIconProvider"});

} // namespace halvestra
