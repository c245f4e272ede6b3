#pragma once

#include "design/pbx_panel_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace halvestra {

class AppLocalizations;
class ChatPeopleQueries;
class Notice;
class PeopleResults;
class PeopleSearchField;
class ProviderContainer;
struct Person;

// Opens the panel that starts a new conversation over the context's window: a colleague opens
// the direct conversation with them, or the user goes on to a new group.
QCoro::Task<void> showNewConversationSheet(QWidget *context, ProviderContainer &container);

// The panel's content: one direct conversation is opened at a time; a failure keeps the sheet
// open with its sentence.
class NewConversationSheet : public QWidget
{
    Q_OBJECT
public:
    NewConversationSheet(ProviderContainer &container, PbxPanelHandle handle,
                         const AppLocalizations &language, QWidget *parent = nullptr);

    const std::optional<QString> &opening() const { return m_opening; }
    const std::optional<QString> &error() const { return m_error; }
    PeopleSearchField *searchField() const { return m_search; }
    PeopleResults *results() const { return m_results; }
    // The "New group" entry now shown, if any.
    QWidget *newGroupEntry() const { return m_newGroupEntry; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void open(const Person &person);
    QCoro::Task<void> openDirect(QString actorId);
    void newGroup();
    QList<QWidget *> leading();

    ProviderContainer &m_container;
    PbxPanelHandle m_handle;
    QString m_query;
    std::optional<QString> m_opening;
    std::optional<QString> m_error;
    PeopleSearchField *m_search;
    PeopleResults *m_results;
    Notice *m_notice;
    QPointer<QWidget> m_newGroupEntry;
};

} // namespace halvestra
