#pragma once

#include "app/screens/contacts/contact_recent_calls.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QHBoxLayout;

namespace halvestra {

class PbxButton;
class ProviderContainer;
struct ChatPerson;
struct ClientContact;
struct HistoryCall;
struct TeamMember;

// A titled card of facts: the muted label filling the width, the value at its end.
class DesktopContactFacts : public QWidget
{
    Q_OBJECT
public:
    DesktopContactFacts(const QString &title, const QList<ContactFact> &facts,
                        QWidget *parent = nullptr);
    const QString &title() const { return m_title; }
    const QList<ContactFact> &facts() const { return m_facts; }

private:
    QString m_title;
    QList<ContactFact> m_facts;
};

// The right pane of the contacts view for one colleague or one client: the large avatar, the
// name over its line, the buttons at the end and the cards below, all scrolling together.
class DesktopContactDetail : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        bool canDial = false;
        QList<HistoryCall> calls;
        QDateTime now;
        // The view the Message answer navigates from: nothing happens once it is gone.
        QWidget *view = nullptr;
    };

    static DesktopContactDetail *member(ProviderContainer &container, const TeamMember &member,
                                        const std::optional<ChatPerson> &person,
                                        const Inputs &inputs, QWidget *parent);
    static DesktopContactDetail *client(ProviderContainer &container, const ClientContact &client,
                                        const Inputs &inputs, QWidget *parent);

    const QString &subtitle() const { return m_subtitle; }
    PbxButton *callButton() const { return m_call; }
    // Message for a colleague, Copy number for a client; null when absent.
    PbxButton *secondButton() const { return m_second; }
    QList<DesktopContactFacts *> cards() const { return m_cards; }

    // Whether the buttons stand under the avatar and name, as they do when the row is too narrow
    // for them.
    bool buttonsUnderName() const { return m_buttonsUnderName; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    explicit DesktopContactDetail(QWidget *parent);
    void frame(QWidget *avatar, const QString &title, QWidget *subtitle, bool cardsSideBySide);
    void placeButtons(bool underName);

    QString m_subtitle;
    QHBoxLayout *m_header = nullptr;
    QHBoxLayout *m_underName = nullptr;
    QBoxLayout *m_cardsLayout = nullptr;
    bool m_cardsSideBySide = false;
    bool m_buttonsUnderName = false;
    PbxButton *m_call = nullptr;
    PbxButton *m_second = nullptr;
    QList<DesktopContactFacts *> m_cards;
};

} // namespace halvestra
