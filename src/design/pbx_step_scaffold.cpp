/*
 * Builds a whole page once, in the constructor, from the widgets and texts in Params: a top bar, a
 * scroll area that takes the spare height, and a bottom block if there are bottom actions. Adding
 * the given widgets to the layouts reparents them, so the page owns them from then on. Afterwards
 * only the bottom inset can change.
 */
#include "design/pbx_step_scaffold.h"

#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_screen_intro.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

PbxStepScaffold::PbxStepScaffold(Params params, QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *bar = new QWidget;
    bar->setFixedHeight(44);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 12, 0);
    barRow->setSpacing(0);
    auto *leading = new QWidget;
    // The slot keeps its 56 px even without a back button, so the bar looks the same on either
    // kind of page.
    leading->setFixedWidth(56);
    auto *leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(12, 0, 0, 0);
    if (params.onBack) {
        m_back = PbxButton::iconButton(lucide::chevronLeft, tr("Back"));
        connect(m_back, &PbxButton::clicked, this, params.onBack);
        leadingRow->addWidget(m_back);
    }
    leadingRow->addStretch();
    barRow->addWidget(leading);
    barRow->addStretch(1);
    for (QWidget *action : params.topActions)
        barRow->addWidget(action);
    page->addWidget(bar);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, params.tile ? 20 : 12, 20, 20);
    column->setSpacing(0);
    if (params.tile) {
        column->addWidget(params.tile, 0, Qt::AlignLeft);
        column->addSpacing(20);
    }
    column->addWidget(new PbxScreenIntro(params.title, params.subtitle));
    column->addSpacing(params.introGap);
    for (QWidget *view : params.body)
        column->addWidget(view);
    column->addStretch(1);
    m_scroll->setWidget(content);
    // The column follows the viewport's width, which suits the horizontal bar being switched off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns the content's background fill on, so this has to come after it.
    content->setAutoFillBackground(false);
    page->addWidget(m_scroll, 1);

    if (!params.bottomActions.isEmpty()) {
        m_bottom = new QWidget;
        m_bottomLayout = new QVBoxLayout(m_bottom);
        m_bottomLayout->setSpacing(4);
        for (QWidget *action : params.bottomActions)
            m_bottomLayout->addWidget(action);
        page->addWidget(m_bottom);
        // The first call sets the margins, now that m_bottomLayout exists.
        setBottomInset(0);
    }
}

int PbxStepScaffold::bottomActionsBottomPadding() const
{
    // Insets up to 8 keep the plain 16; an inset of 34 gives 42.
    return std::max(16, m_bottomInset + 8);
}

void PbxStepScaffold::setBottomInset(int inset)
{
    // Stored even when there is no bottom block, where it has no visible effect.
    m_bottomInset = inset;
    if (m_bottomLayout)
        m_bottomLayout->setContentsMargins(20, 16, 20, bottomActionsBottomPadding());
}

} // namespace halvestra
