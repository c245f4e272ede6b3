#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace halvestra {

class DesktopDockField;
class DesktopIconButton;
class PbxButton;
class PbxText;
class PhoneStatusBanner;
class ProviderContainer;
struct PhoneState;

// The phone panel at the bottom of a desktop list column: whether the phone is ready and, where
// the column asks for it, a field taking a number or a colleague's name with the call action and
// an optional keypad. One instance stays in its column: a new view gives it new inputs only, so
// the keypad flag (read from the first inputs) and the typed text stay.
class DesktopPhoneDock : public QWidget
{
    Q_OBJECT
public:
    DesktopPhoneDock(ProviderContainer &container, bool keypadOpen, bool showDialer,
                     QWidget *parent = nullptr);

    // Later inputs: keypadOpen only counts the first time it is given.
    void setInputs(bool keypadOpen, bool showDialer);
    bool keypadOpen() const { return m_keypad; }
    bool showsDialer() const { return m_showDialer; }

    // A keypad key: its text replaces the field's selection (or goes in at the cursor, else at
    // the end) and the cursor goes right after it.
    void press(const QString &key);
    // Calls the field's number, or the first colleague (not the user) whose name or number
    // matches its text; nothing for a blank field.
    void dial();
    void toggleKeypad();

    DesktopDockField *field() const { return m_field; }
    const QList<QAbstractButton *> &keys() const { return m_keys; }
    // The call button shown now: the round one beside the field, or the wide one under the keys.
    PbxButton *callButton() const;
    DesktopIconButton *keypadToggle() const { return m_toggle; }
    // The note about ringing that waits for the PBX connection; hidden unless that is the problem.
    QWidget *pbxNote() const { return m_note; }
    bool showsReadyLine() const;

private:
    void follow(const PhoneState &phone);
    void layOut();

    ProviderContainer &m_container;
    bool m_keypad;
    bool m_showDialer;
    bool m_canDial = false;
    QWidget *m_ready;
    PbxText *m_ownNumber;
    PhoneStatusBanner *m_banner;
    DesktopIconButton *m_toggle;
    QWidget *m_toggleSpace;
    QWidget *m_note;
    QWidget *m_dialPart;
    QVBoxLayout *m_dialColumn;
    DesktopDockField *m_field;
    PbxButton *m_roundCall;
    QWidget *m_pad;
    PbxButton *m_wideCall;
    QList<QAbstractButton *> m_keys;
};

} // namespace halvestra
