#pragma once

#include "features/chat/message.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace halvestra {

class ReactionChip;

// The reactions under a message, one chip each in list order, wrapping onto further lines;
// denser on the desktop. Without a toggle the chips only show. The parent must already sit
// below a localisation scope.
class ReactionChips : public QWidget
{
    Q_OBJECT
public:
    ReactionChips(const QList<Reaction> &reactions, std::function<void(ReactionKind)> onToggle = {},
                  QWidget *parent = nullptr);

    const QList<ReactionChip *> &chips() const { return m_chips; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Lays the chips out in rows of the given width; returns the height they take.
    int arrange(int width, bool move) const;

    QList<ReactionChip *> m_chips;
};

} // namespace halvestra
