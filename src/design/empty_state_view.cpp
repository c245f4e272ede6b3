/*
 * Places an empty state in a scroll area by hand instead of through a layout. Each resize works
 * out the width first, then the height for that width, then the top, and sizes the page to cover
 * both the view and the content.
 */
#include "design/empty_state_view.h"
#include "design/pbx_empty_state.h"

#include <QResizeEvent>

#include <algorithm>

namespace halvestra {

namespace {

constexpr double kAlignment = -0.35;
constexpr int kCentredWidth = 320;
constexpr int kInsetWidth = 300;

} // namespace

EmptyStateView::EmptyStateView(char32_t icon, const QString &title, const QString &body,
                               std::optional<Action> action, std::optional<int> topInset,
                               QWidget *parent)
    : QScrollArea(parent)
    , m_state(new PbxEmptyState(icon, title, body))
    , m_topInset(topInset)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    if (action)
        m_state->setAction(action->label, action->onPressed, action->icon);
    auto *content = new QWidget;
    m_state->setParent(content);
    setWidget(content);
    // Setting the widget turns its fill on; the view shows the page it sits on.
    content->setAutoFillBackground(false);
}

int EmptyStateView::contentTop(int viewHeight, int contentHeight)
{
    const int free = std::max(0, viewHeight - contentHeight);
    // The factor is (-0.35 + 1) / 2 = 0.325: a view of 600 with content of 200 leaves 400 free and
    // puts the top at 130.
    return int(free * (kAlignment + 1) / 2);
}

void EmptyStateView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    place();
}

void EmptyStateView::place()
{
    const QSize view = viewport()->size();
    const int width = std::min(view.width(), m_topInset ? kInsetWidth : kCentredWidth);
    // A widget whose height does not depend on its width answers -1 here, so the size hint is used
    // instead.
    const int height = m_state->heightForWidth(width) > 0 ? m_state->heightForWidth(width)
                                                          : m_state->sizeHint().height();
    const int top = m_topInset ? *m_topInset : contentTop(view.height(), height);
    // An inset of 100 and content of 500 in a view 400 high give a page of 600, which scrolls.
    widget()->resize(view.width(), std::max(view.height(), top + height));
    m_state->setGeometry((view.width() - width) / 2, top, width, height);
}

} // namespace halvestra
