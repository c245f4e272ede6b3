#pragma once

#include <QWidget>

namespace halvestra {

class DesktopHistoryView;
class ProviderContainer;

// The history in the calls area: the desktop history table with its All/Missed choice kept
// here, and a call opened in the call-detail dialog.
class DesktopHistorySlot : public QWidget
{
    Q_OBJECT
public:
    DesktopHistorySlot(ProviderContainer &container, QWidget *parent);
    DesktopHistoryView *view() const { return m_view; }
    bool missedOnly() const { return m_missedOnly; }

private:
    bool m_missedOnly = false;
    DesktopHistoryView *m_view;
};

} // namespace halvestra
