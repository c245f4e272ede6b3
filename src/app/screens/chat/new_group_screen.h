#pragma once

#include "features/chat/actor_ref.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QLineEdit;

namespace halvestra {

class Notice;
class PbxButton;
class PeopleResults;
class PeopleSearchField;
class ProviderContainer;

// Creates a group from a name and the colleagues chosen, in the order chosen; the creator is a
// member without being chosen, so at most the limit less one can be chosen.
class NewGroupScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 defaultLimit = 256;

    explicit NewGroupScreen(ProviderContainer &container, QWidget *parent = nullptr);

    // The largest group now: the status's limit, or the default without a status.
    qint64 limit() const;
    void toggle(const Person &person);
    QStringList chosenIds() const;
    bool creating() const { return m_creating; }
    const std::optional<QString> &error() const { return m_error; }
    QLineEdit *nameField() const { return m_name; }
    PeopleSearchField *searchField() const { return m_search; }
    PeopleResults *results() const { return m_results; }
    PbxButton *createButton() const { return m_button; }
    // The chips of the chosen people, in order.
    QList<QWidget *> chips() const;
    // The close control: back to the chat area inside a desktop pane, else the page closes.
    void closePage();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refreshFooter();
    void create();
    QCoro::Task<void> createGroup(QString title, QStringList memberIds);
    QList<QWidget *> leading(QWidget *parent);

    ProviderContainer &m_container;
    QList<Person> m_chosen;
    QString m_query;
    bool m_creating = false;
    bool m_rowsStale = false;
    std::optional<QString> m_error;
    QWidget *m_bar;
    QLineEdit *m_name;
    PeopleSearchField *m_search;
    PeopleResults *m_results;
    Notice *m_notice;
    PbxButton *m_button;
    QList<QWidget *> m_chips;
};

} // namespace halvestra
