#pragma once

#include <QCoroTask>
#include <QWidget>

class QCheckBox;

namespace halvestra {

class DesktopSignInTopBar;
class LoginForm;
class PbxButton;
class ProviderContainer;
struct PbxLink;

// Step 2 of the desktop sign-in: number and app password for the PBX the address page found,
// whether the app opens at login, and the fingerprint to compare on a first connection.
class DesktopLoginScreen : public QWidget
{
    Q_OBJECT
public:
    DesktopLoginScreen(ProviderContainer &container, const PbxLink &link,
                       QWidget *parent = nullptr);
    ~DesktopLoginScreen() override;

    LoginForm *form() const { return m_form; }
    QCheckBox *launchAtLoginBox() const { return m_launch; }
    PbxButton *mainButton() const { return m_main; }
    PbxButton *backButton() const { return m_back; }
    // The language menu of the page's own top bar; none while the window is wide.
    QWidget *topBarLanguageMenu() const;

    QCoro::Task<void> submit();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void syncBusy(bool busy);

    ProviderContainer &m_container;
    DesktopSignInTopBar *m_topBar;
    LoginForm *m_form;
    QCheckBox *m_launch;
    PbxButton *m_back;
    PbxButton *m_main;
};

} // namespace halvestra
