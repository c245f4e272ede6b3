#pragma once

#include "features/history/desktop_history_lines.h"

#include <QWidget>

#include <functional>

namespace halvestra {

class DesktopHistoryController;
class DesktopSearchField;
class PbxLazyList;
class PbxSegmented;
class ProviderContainer;

// The desktop's call history table: the header with All/Missed and the search field, the
// column heads, and the calls by day under them. Only the rows near the viewport are built.
// The filter belongs to the host: the segments only report the choice.
class DesktopHistoryView : public QWidget
{
    Q_OBJECT
public:
    // The call clicked and every call the table shows at that moment.
    using OpenCall = std::function<void(const HistoryCall &, const QList<HistoryCall> &)>;

    DesktopHistoryView(ProviderContainer &container, bool missedOnly,
                       std::function<void(bool missedOnly)> onFilter, OpenCall onOpen,
                       QWidget *parent = nullptr);
    ~DesktopHistoryView() override;

    // The host's filter changed.
    void setMissedOnly(bool missedOnly);

    DesktopHistoryController *controller() const;
    const DesktopHistoryTable &table() const { return m_table; }
    PbxLazyList *list() const { return m_list; }
    DesktopSearchField *searchField() const { return m_search; }
    PbxSegmented *filter() const { return m_filter; }
    // The view above the rows: notices, spinner or empty state (null when none).
    QWidget *leading() const { return m_leading; }
    bool offersMore() const { return m_offersMore; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The calls, the team or the client book changed: resolve the parties again.
    void reindex();
    // The search, the filter or what can be dialled changed: only filter and lay out.
    void render();
    QWidget *leadingView(bool loading, bool empty);
    QWidget *buildLine(int index, QWidget *parent);

    ProviderContainer &m_container;
    bool m_missedOnly;
    std::function<void(bool)> m_onFilter;
    OpenCall m_onOpen;
    QString m_query;
    PbxSegmented *m_filter = nullptr;
    DesktopSearchField *m_search = nullptr;
    PbxLazyList *m_list = nullptr;
    QWidget *m_leading = nullptr;
    DesktopHistoryIndex m_index;
    DesktopHistoryTable m_table;
    bool m_offersMore = false;
    bool m_canDial = false;
};

} // namespace halvestra
