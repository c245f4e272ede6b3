#pragma once

#include "features/chat/conversation/mention_tokens.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace halvestra {

// Under the composer: "You will notify:" and one chip per chosen mention, each with its remove
// button, wrapping onto further lines. The parent must already sit below a localisation scope.
class MentionChips : public QWidget
{
    Q_OBJECT
public:
    MentionChips(const QList<ComposerMention> &mentions,
                 std::function<void(ComposerMention)> onRemove, QWidget *parent = nullptr);

    const QList<ComposerMention> &mentions() const { return m_mentions; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Lays the lead text and the chips out in rows of the given width; returns their height.
    int arrange(int width, bool move) const;

    QList<ComposerMention> m_mentions;
    QList<QWidget *> m_parts;
};

} // namespace halvestra
