/*
 * Keeps one body at a time visible in the pane's layout. A replaced list is only hidden, while
 * other bodies are deleted, so setList must come before the list is first passed to setBody.
 */
#include "app/screens/contacts/contacts_pane.h"

#include "design/skeleton_rows.h"

#include <QVBoxLayout>

namespace halvestra {

ContactsPane::ContactsPane(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void ContactsPane::setList(QWidget *list)
{
    m_list = list;
    list->hide();
    layout()->addWidget(list);
}

void ContactsPane::setBody(QWidget *body)
{
    if (m_body == body)
        return;
    if (m_body && m_body != m_list) {
        m_body->hide();
        // Deletion is deferred because the old body may have started the replacement, as with a
        // retry button whose handler is still running.
        m_body->deleteLater();
    } else if (m_body) {
        m_body->hide();
    }
    m_body = body;
    if (body != m_list)
        layout()->addWidget(body);
    body->show();
}

void ContactsPane::showPlaceholder()
{
    if (!qobject_cast<SkeletonRows *>(m_body))
        setBody(new SkeletonRows(6, false, false, false, this));
}

} // namespace halvestra
