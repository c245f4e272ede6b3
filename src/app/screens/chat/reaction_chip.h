#pragma once

#include "features/chat/message.h"

#include <QWidget>

#include <functional>

namespace halvestra {

// One reaction under a message: its icon and count, highlighted when it is the user's own. With
// a toggle it is a button that reports its kind; without one it only shows.
class ReactionChip : public QWidget
{
    Q_OBJECT
public:
    ReactionChip(const Reaction &reaction, std::function<void(ReactionKind)> onToggle, bool dense,
                 QWidget *parent = nullptr);

    const Reaction &reaction() const { return m_reaction; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void toggle();

    Reaction m_reaction;
    std::function<void(ReactionKind)> m_onToggle;
    bool m_dense;
};

// The glyph of a reaction kind.
char32_t reactionGlyph(ReactionKind kind);

} // namespace halvestra
