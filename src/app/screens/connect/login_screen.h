#pragma once

#include <QCoroTask>
#include <QWidget>

namespace halvestra {

class LoginForm;
class PbxButton;
class ProviderContainer;
struct PbxLink;

// The phone's sign-in with internal number and app password for the PBX the address page found.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    LoginScreen(ProviderContainer &container, const PbxLink &link, QWidget *parent = nullptr);
    ~LoginScreen() override;

    LoginForm *form() const { return m_form; }
    PbxButton *mainButton() const { return m_main; }

private:
    QCoro::Task<void> submit();

    LoginForm *m_form;
    PbxButton *m_main;
};

} // namespace halvestra
