#pragma once

#include "features/history/call_party.h"
#include "features/history/history_call.h"

#include <QWidget>

#include <optional>

namespace halvestra {

class PbxButton;

// The column widths of the desktop history table; the kind column takes what is left.
struct DesktopHistoryColumns
{
    static constexpr int icon = 52;
    static constexpr int who = 190;
    static constexpr int number = 156;
    static constexpr int time = 72;
    static constexpr int length = 68;
    static constexpr int action = 100;
    static constexpr int minTable = 850;
};

// One call of the desktop history: painted texts in the columns and, while the pointer is over a
// call with a number, the call-back button.
class DesktopHistoryRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 52;

    DesktopHistoryRow(HistoryCall call, std::optional<CallParty> party, bool canDial,
                      QWidget *parent);

    const HistoryCall &call() const { return m_call; }
    // The five texts: name, number, kind, time, length.
    const QStringList &texts() const { return m_texts; }
    bool isHovered() const { return m_hovered; }
    PbxButton *callBack() const { return m_callBack; }

Q_SIGNALS:
    void opened();
    void callBackClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setHovered(bool hovered);

    HistoryCall m_call;
    QStringList m_texts;
    bool m_hovered = false;
    PbxButton *m_callBack = nullptr;
};

} // namespace halvestra
