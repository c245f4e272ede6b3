#pragma once

#include <QScrollArea>

#include <functional>
#include <optional>

namespace halvestra {

class PbxEmptyState;

// An empty list: the empty state centred across, a little above the middle (or from a given
// inset below the top), scrolling when it does not fit.
class EmptyStateView : public QScrollArea
{
    Q_OBJECT
public:
    struct Action
    {
        QString label;
        char32_t icon = 0;
        std::function<void()> onPressed;
    };

    EmptyStateView(char32_t icon, const QString &title, const QString &body,
                   std::optional<Action> action = std::nullopt,
                   std::optional<int> topInset = std::nullopt, QWidget *parent = nullptr);

    PbxEmptyState *emptyState() const { return m_state; }
    // Where the content sits in a view of the given height: -1 top, 0 centre, 1 bottom.
    static int contentTop(int viewHeight, int contentHeight);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    PbxEmptyState *m_state;
    std::optional<int> m_topInset;
};

} // namespace halvestra
