/*
 * Wraps the history table and answers its two callbacks: a changed choice is stored and handed
 * back to the table, and a chosen call opens with the earlier ones among the rows shown. The first
 * callback uses m_view, so it must not run inside the table's constructor.
 */
#include "app/desktop_shell/desktop_history_slot.h"

#include "app/screens/history/call_detail_screen.h"
#include "app/screens/history/desktop_history_view.h"

#include <QVBoxLayout>

namespace halvestra {

DesktopHistorySlot::DesktopHistorySlot(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_view(new DesktopHistoryView(
          container, false,
          [this](bool missedOnly) {
              m_missedOnly = missedOnly;
              m_view->setMissedOnly(missedOnly);
          },
          [this, &container](const HistoryCall &call, const QList<HistoryCall> &shown) {
              showCallDetailDialog(this, container, call, earlierCallsOf(call, shown));
          },
          this))
{
    setObjectName(QStringLiteral("history-slot"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
}

} // namespace halvestra
