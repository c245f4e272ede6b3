#pragma once

#include "platform/link/pbx_link.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace halvestra {

class Notice;
class PbxButton;
class PbxTextField;
class ProviderContainer;

// The sign-in with internal number and app password shared by the desktop and the phone pages:
// the PBX card, the two fields, the failure of the last attempt, the first-use fingerprint card
// and the note; the pages add their own frame and buttons.
class LoginForm : public QWidget
{
    Q_OBJECT
public:
    LoginForm(ProviderContainer &container, PbxLink link, QWidget *parent = nullptr);
    ~LoginForm() override;

    PbxTextField *numberField() const { return m_number; }
    PbxTextField *passwordField() const { return m_password; }
    PbxButton *passwordToggle() const { return m_toggle; }
    PbxButton *changeButton() const { return m_change; }
    // Shown only for a pinned link whose trust was taken on first use.
    QWidget *firstUseCard() const { return m_firstUse; }
    bool isFirstUse() const { return m_firstUse != nullptr; }
    bool busy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }

    // Side by side (number first) or one under the other.
    void setFieldsSideBySide(bool sideBySide);
    bool fieldsSideBySide() const;
    // A row of the page's own, placed between the first-use card and the note.
    void addExtraRow(QWidget *row);

    // Validates and signs in; a handled failure is shown here. True once signed in (the page
    // then stays busy until the router leaves it). Does nothing while busy.
    QCoro::Task<bool> submit();

Q_SIGNALS:
    void busyChanged(bool busy);
    // The password field's submit key.
    void submitRequested();

private:
    bool validate();
    void setBusy(bool busy, std::optional<QString> error);

    ProviderContainer &m_container;
    PbxLink m_link;
    bool m_busy = false;
    std::optional<QString> m_error;
    PbxButton *m_change;
    QBoxLayout *m_fields;
    PbxTextField *m_number;
    PbxTextField *m_password;
    PbxButton *m_toggle;
    Notice *m_errorNotice;
    QWidget *m_firstUse = nullptr;
    QVBoxLayout *m_column;
    int m_extraRowIndex = 0;
};

} // namespace halvestra
