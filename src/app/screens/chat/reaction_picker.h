#pragma once

#include "features/chat/message.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace halvestra {

// The five reaction kinds as square icon buttons spread across a row, those the user already
// gave selected; a press reports the kind. The parent must already sit below a localisation
// scope.
class ReactionPicker : public QWidget
{
    Q_OBJECT
public:
    ReactionPicker(const Message &message, std::function<void(ReactionKind)> onPick,
                   QWidget *parent);

    const QList<QAbstractButton *> &buttons() const { return m_buttons; }

private:
    QList<QAbstractButton *> m_buttons;
};

} // namespace halvestra
