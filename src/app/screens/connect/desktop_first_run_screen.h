#pragma once

#include <QWidget>

#include <optional>

class QPlainTextEdit;
class QVBoxLayout;

namespace halvestra {

class DesktopSignInTopBar;
class PbxButton;
class PbxText;
class ProviderContainer;

// Step 1 of the desktop sign-in: the user pastes the pairing code copied in the employee
// portal; it is checked here, without any network access, before the confirm page follows.
class DesktopFirstRunScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopFirstRunScreen(ProviderContainer &container, QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return m_field; }
    std::optional<QString> error() const { return m_error; }
    PbxButton *checkButton() const { return m_check; }
    PbxButton *pasteButton() const { return m_paste; }
    PbxButton *addressButton() const { return m_address; }
    // The language menu of the page's own top bar; none while the window is wide.
    QWidget *topBarLanguageMenu() const;

    // Checks the field and moves on to the confirm page.
    void checkCode();
    // Fills the field from the clipboard and checks it.
    void pasteCode();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setError(std::optional<QString> error);

    ProviderContainer &m_container;
    DesktopSignInTopBar *m_topBar;
    QPlainTextEdit *m_field;
    PbxText *m_errorView;
    PbxButton *m_check;
    PbxButton *m_paste;
    PbxButton *m_address;
    std::optional<QString> m_error;
};

} // namespace halvestra
