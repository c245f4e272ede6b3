/*
 * Builds the failure page once, in its constructor: a scroll area whose content stacks the error
 * notice above the retry button. A click runs the callback that was passed in, if there is one,
 * and changes nothing else here.
 */
#include "design/failure_view.h"
#include "design/notice.h"

#include "design/pbx_button.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace halvestra {

FailureView::FailureView(const QString &message, std::function<void()> onRetry, QWidget *parent)
    : QScrollArea(parent)
    , m_notice(new Notice(message, true))
    , m_retry(new PbxButton(PbxButtonKind::outlined, AppLocalizations::of(parent).tryAgain()))
{
    setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width instead of its own size hint, since the horizontal
    // bar is off.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    column->addWidget(m_notice);
    m_retry->setSmall(true);
    column->addWidget(m_retry, 0, Qt::AlignLeft);
    // The stretch takes the spare height, so the notice and button stay at the top.
    column->addStretch(1);
    setWidget(content);
    // Setting the widget turns its fill on; the view shows the page it sits on.
    content->setAutoFillBackground(false);
    connect(m_retry, &PbxButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
}

} // namespace halvestra
