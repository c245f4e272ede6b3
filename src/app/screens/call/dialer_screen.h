#pragma once

#include "features/contacts/client_contact.h"
#include "features/contacts/team_member.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace halvestra {

class AppLocalizations;
class DialerButton;
class Keypad;
class PbxText;
class ProviderContainer;

// The number-entry page: the typed number formatted, whose number it is among colleagues and
// clients, a warning that long numbers show the company number, and the call button. The typed
// number stays after a call is placed.
class DialerScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DialerScreen(ProviderContainer &container, QWidget *parent = nullptr);

    const QString &number() const { return m_number; }
    Keypad *keypad() const { return m_keypad; }
    DialerButton *callButton() const { return m_call; }
    DialerButton *deleteButton() const { return m_delete; }

    // The key size at which the keypad, its fifth row and the display fit a height.
    static int maxKeyFor(int height);
    // Who a number belongs to: a colleague (never the user's own entry) before a client; whole
    // numbers only, compared by their digits.
    static std::optional<QString> matchOf(const AppLocalizations &l10n, const QString &number,
                                          const QList<TeamMember> &team,
                                          const QList<ClientContact> &clients);
    // More than six digits: the called party sees the company number.
    static bool showsCompanyNumber(const QString &number);

    void type(const QString &key);
    void deleteLast();
    void clear();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void rebuildKeypad();

    ProviderContainer &m_container;
    QString m_number;
    bool m_canDial = false;
    int m_keypadHeight = -1;
    QScrollArea *m_scroll;
    QWidget *m_page;
    PbxText *m_display;
    PbxText *m_match;
    QWidget *m_hint;
    QWidget *m_keypadSlot;
    Keypad *m_keypad = nullptr;
    DialerButton *m_call = nullptr;
    DialerButton *m_delete = nullptr;
};

} // namespace halvestra
