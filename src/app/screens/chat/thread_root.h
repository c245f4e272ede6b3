#pragma once

#include "features/chat/message.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

class PressHold;
class ProviderContainer;

// The message a thread started from, across the top of the thread's list: its author and time,
// its content (a voice note alone, else the files, the forwarded mark, the text or the deleted
// notice, and the edited mark) and its reactions. A long press opens its actions, except on a
// deleted message. The parent must already sit below a localisation scope.
class ThreadRoot : public QWidget
{
    Q_OBJECT
public:
    struct Setting
    {
        ProviderContainer *container = nullptr;
        std::optional<QString> myActorId;
        bool desktop = true;
        // Reactions are shown only while the user cannot write here.
        bool departed = false;
        // None: no actions.
        std::function<void()> onActions;
        std::function<void(ReactionKind)> onReact;
    };

    ThreadRoot(const Message &root, const Setting &setting, QWidget *parent);

    QString authorName() const { return m_author; }
    QString timeText() const { return m_time; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool offersActions() const;

    Message m_root;
    Setting m_setting;
    QString m_author;
    QString m_time;
    PressHold *m_hold;
};

} // namespace halvestra
