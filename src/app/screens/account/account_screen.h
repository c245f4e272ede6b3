#pragma once

#include "app/screens/account/account_rebuild.h"

#include "design/pbx_choice_records.h"

#include <QList>
#include <QString>
#include <QWidget>

class QScrollArea;

namespace halvestra {

class AppLocalizations;
class ProviderContainer;
struct PairedDevice;
enum class EmployeeAvailability;

// The app language choices: follow the system (the empty value, its detail naming the language
// in effect), Polski, English; each language's detail names it in the other language.
QList<PbxOption<QString>> accountLanguageOptions(const AppLocalizations &l10n);

// The account page: who is signed in, availability and language, the number's phones and
// computers with the pending confirmations, disconnecting this device and signing out. Worded
// for a computer or a phone by the running system.
class AccountScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AccountScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~AccountScreen() override;

    bool busy() const { return m_busy; }
    bool availabilityFailed() const { return m_availabilityFailed; }
    bool disconnectFailed() const { return m_disconnectFailed; }
    // The scrolling column as built last; rebuilt after every change it shows.
    QWidget *content() const { return m_content; }

    void openAvailability(QWidget *anchor);
    void openLanguage(QWidget *anchor);
    void confirmDisconnect();
    void signOut();

private:
    void rebuild();
    QWidget *deviceRow(const PairedDevice &device, bool canManageOthers);
    void setAvailability(EmployeeAvailability availability);

    ProviderContainer *m_container;
    bool m_desktop;
    bool m_busy = false;
    bool m_availabilityFailed = false;
    bool m_disconnectFailed = false;
    AccountRebuild m_rebuild;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
};

} // namespace halvestra
