#pragma once

#include <QAbstractButton>

#include <functional>

namespace halvestra {

// "Reply in a thread" under a reply that was also sent to the conversation; a press opens its
// thread. The parent must already sit below a localisation scope.
class RepliedInThread : public QAbstractButton
{
    Q_OBJECT
public:
    RepliedInThread(std::function<void()> onTap, QWidget *parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace halvestra
