#pragma once

#include <QScrollArea>

#include <functional>
#include <map>
#include <vector>

namespace halvestra {

// A scrolling list that builds only the items near the visible part, so a list of thousands of
// rows costs what a screenful costs. A leading view of any height scrolls above the items;
// every item has a height known before it is built.
class PbxLazyList : public QScrollArea
{
    Q_OBJECT
public:
    // Builds the view of one item as a child of parent.
    using BuildItem = std::function<QWidget *(int index, QWidget *parent)>;

    explicit PbxLazyList(QWidget *parent = nullptr);

    // Takes the view above the items (none to remove it).
    void setLeading(QWidget *leading);
    // Replaces every item; built items are dropped and the visible ones built again.
    void setItems(std::vector<int> heights, BuildItem build);
    int itemCount() const { return int(m_heights.size()); }
    // The built view of an item, or null while it lies outside the built window.
    QWidget *itemWidget(int index) const;
    // Items built now (for tests and measurements).
    int builtCount() const { return int(m_built.size()); }
    // Scrolls so the item lies in view.
    void ensureItemVisible(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();
    void buildVisible();
    int leadingHeight() const;

    QWidget *m_content;
    QWidget *m_leading = nullptr;
    std::vector<int> m_heights;
    std::vector<int> m_offsets; // top of each item below the leading view
    BuildItem m_build;
    std::map<int, QWidget *> m_built;
};

} // namespace halvestra
