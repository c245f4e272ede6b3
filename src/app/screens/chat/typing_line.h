#pragma once

#include "features/chat/actor_ref.h"

#include <QList>
#include <QWidget>

namespace halvestra {

class PbxText;

// Who is typing, under a message list: a small bubble of three still dots and the sentence.
// A live region, so each new sentence is announced. The parent must already sit below a
// localisation scope.
class TypingLine : public QWidget
{
    Q_OBJECT
public:
    TypingLine(const QList<ActorRef> &typers, QWidget *parent);

    void setTypers(const QList<ActorRef> &typers);
    QString text() const;

Q_SIGNALS:
    // Each new sentence, as it is handed to screen readers.
    void announced(const QString &sentence);

private:
    PbxText *m_text;
};

} // namespace halvestra
