#pragma once

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace halvestra {

class PbxButton;
class PbxIcon;
class PbxText;
class PbxTextField;
class ProviderContainer;

// The manual road to a PBX: the user types its address, the page checks that a PBX of this
// system answers there and hands the resolved link to the sign-in page.
class AddressScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AddressScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~AddressScreen() override;

    PbxTextField *field() const { return m_field; }
    PbxButton *mainButton() const { return m_main; }
    // The code button of the hint row, or under the main button while the PBX does not answer.
    PbxButton *codeButton() const;
    bool busy() const { return m_busy; }
    bool unreachable() const { return m_unreachable; }
    std::optional<QString> error() const { return m_error; }
    // The checklist card shown while the PBX does not answer.
    QWidget *checklist() const { return m_checklist; }

private:
    QCoro::Task<void> check();
    void openCodePage();
    void setChecking(bool busy, bool unreachable, std::optional<QString> error);
    void sync();

    ProviderContainer &m_container;
    bool m_desktop;
    bool m_busy = false;
    bool m_unreachable = false;
    std::optional<QString> m_error;
    PbxTextField *m_field;
    PbxText *m_note;
    QWidget *m_errorRow;
    PbxText *m_errorText;
    QWidget *m_checklist;
    QWidget *m_hint;
    PbxButton *m_hintCode;
    PbxButton *m_main;
    PbxButton *m_unreachableCode;
};

} // namespace halvestra
