#pragma once

#include <QWidget>

namespace halvestra {

// One of the views the contacts screen switches between: it filters by the screen's query and
// shows one body at a time (placeholder rows, a failure or its list).
class ContactsPane : public QWidget
{
    Q_OBJECT
public:
    explicit ContactsPane(QWidget *parent);

    // The query comes trimmed and lower-cased.
    virtual void setQuery(const QString &query) = 0;
    QWidget *body() const { return m_body; }

protected:
    // The list stays while other bodies come and go, so it keeps its place when shown again.
    void setList(QWidget *list);
    // Replaces the body shown; a body other than the list is dropped when replaced.
    void setBody(QWidget *body);
    // Six placeholder rows, kept while loading goes on.
    void showPlaceholder();

private:
    QWidget *m_list = nullptr;
    QWidget *m_body = nullptr;
};

} // namespace halvestra
