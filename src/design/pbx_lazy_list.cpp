#include "design/pbx_lazy_list.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace halvestra {

namespace {

// Items built above and below the visible part, in viewport heights.
constexpr double kSpare = 1.0;

// A view may be dropped from inside its own click handler, so it goes on the next turn.
void retire(QWidget *widget)
{
    widget->hide();
    widget->deleteLater();
}

} // namespace

PbxLazyList::PbxLazyList(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(m_content);
    // Setting the widget turns its fill on: the list shows the page it sits on instead, so no
    // band of another colour follows its last row.
    m_content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisible(); });
}

void PbxLazyList::setLeading(QWidget *leading)
{
    if (m_leading == leading)
        return;
    if (m_leading) {
        m_leading->removeEventFilter(this);
        retire(m_leading);
    }
    m_leading = leading;
    if (m_leading) {
        m_leading->setParent(m_content);
        m_leading->installEventFilter(this);
        m_leading->show();
    }
    relayout();
}

void PbxLazyList::setItems(std::vector<int> heights, BuildItem build)
{
    for (auto &[index, widget] : m_built)
        retire(widget);
    m_built.clear();
    m_heights = std::move(heights);
    m_build = std::move(build);
    m_offsets.resize(m_heights.size());
    int top = 0;
    for (size_t i = 0; i < m_heights.size(); ++i) {
        m_offsets[i] = top;
        top += m_heights[i];
    }
    relayout();
}

QWidget *PbxLazyList::itemWidget(int index) const
{
    const auto it = m_built.find(index);
    return it == m_built.end() ? nullptr : it->second;
}

void PbxLazyList::ensureItemVisible(int index)
{
    if (index < 0 || index >= itemCount())
        return;
    const int top = leadingHeight() + m_offsets[size_t(index)];
    ensureVisible(0, top + m_heights[size_t(index)] / 2, 0, m_heights[size_t(index)] / 2);
}

void PbxLazyList::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

bool PbxLazyList::eventFilter(QObject *watched, QEvent *event)
{
    // The leading view changed what it shows; its height may have changed with it.
    if (watched == m_leading && event->type() == QEvent::LayoutRequest)
        relayout();
    return QScrollArea::eventFilter(watched, event);
}

int PbxLazyList::leadingHeight() const
{
    if (!m_leading || m_leading->isHidden())
        return 0;
    const int width = viewport()->width();
    return m_leading->hasHeightForWidth() ? m_leading->heightForWidth(width)
                                          : m_leading->sizeHint().height();
}

void PbxLazyList::relayout()
{
    const int width = viewport()->width();
    const int lead = leadingHeight();
    const int items = m_heights.empty() ? 0 : m_offsets.back() + m_heights.back();
    m_content->resize(width, lead + items);
    if (m_leading)
        m_leading->setGeometry(0, 0, width, lead);
    for (auto &[index, widget] : m_built)
        widget->setGeometry(0, lead + m_offsets[size_t(index)], width, m_heights[size_t(index)]);
    buildVisible();
}

void PbxLazyList::buildVisible()
{
    if (m_heights.empty() || !m_build)
        return;
    const int lead = leadingHeight();
    const int spare = int(viewport()->height() * kSpare);
    const int top = verticalScrollBar()->value() - spare - lead;
    const int bottom = verticalScrollBar()->value() + viewport()->height() + spare - lead;
    // The first item whose bottom lies below the window's top, and the first below its bottom.
    const auto first =
        std::upper_bound(m_offsets.begin(), m_offsets.end(), top) - m_offsets.begin();
    const int from = std::max<int>(0, int(first) - 1);
    const int to =
        int(std::lower_bound(m_offsets.begin(), m_offsets.end(), bottom) - m_offsets.begin());
    for (auto it = m_built.begin(); it != m_built.end();) {
        if (it->first < from || it->first >= to) {
            retire(it->second);
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    const int width = viewport()->width();
    for (int i = from; i < to; ++i) {
        if (m_built.count(i))
            continue;
        QWidget *widget = m_build(i, m_content);
        widget->setGeometry(0, lead + m_offsets[size_t(i)], width, m_heights[size_t(i)]);
        widget->show();
        m_built.emplace(i, widget);
    }
}

} // namespace halvestra
