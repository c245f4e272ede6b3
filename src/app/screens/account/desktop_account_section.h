#pragma once

#include "app/screens/account/account_rebuild.h"

#include <QDateTime>
#include <QWidget>

class QVBoxLayout;

namespace halvestra {

class AppLocalizations;
class ProviderContainer;
struct PairedDevice;

// "active" and the time of a device last seen today, else its date ("active 14:30", "active
// Mar 5").
QString desktopLastSeen(const AppLocalizations &l10n, const QDateTime &lastSeen,
                        const QDateTime &now = QDateTime::currentDateTime());
// "today at 14:30", else the date and the time ("Mar 5, 14:30"); no "yesterday", no year.
QString desktopPairingMoment(const AppLocalizations &l10n, const QDateTime &moment,
                             const QDateTime &now = QDateTime::currentDateTime());

// Settings > Account of the wide desktop layout: who is signed in, availability, the number's
// devices (pending ones last, with Confirm and Disconnect), signing out and disconnecting this
// computer. A refused availability change shows nothing.
class DesktopAccountSection : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopAccountSection(ProviderContainer &container, QWidget *parent = nullptr);
    ~DesktopAccountSection() override;

    bool busy() const { return m_busy; }
    bool disconnectFailed() const { return m_disconnectFailed; }
    QWidget *content() const { return m_content; }

    void openAvailability(QWidget *anchor);
    void disconnect();
    void signOut();

private:
    void rebuild();
    QWidget *deviceRow(const PairedDevice &device, bool pending, bool canManageOthers);
    void setBusy(bool busy);

    ProviderContainer *m_container;
    bool m_busy = false;
    bool m_disconnectFailed = false;
    AccountRebuild m_rebuild;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
};

} // namespace halvestra
