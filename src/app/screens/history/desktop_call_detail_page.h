#pragma once

#include "features/history/call_party.h"
#include "features/history/history_call.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace halvestra {

class DesktopTimelineStep;
class PbxButton;
class ProviderContainer;

// One call of the desktop history in detail, in the calls area's place of the table: who, Call
// and Copy number, the direction, date and talk time, the course of the call, the note card and
// the other calls with its number among the calls it was opened with. It fetches nothing: the
// party comes from the contact lists, and the list stays as handed over. Two columns from
// 900 px on.
class DesktopCallDetailPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int twoColumnsFrom = 900;
    static constexpr int sameNumberLimit = 5;

    DesktopCallDetailPage(ProviderContainer &container, HistoryCall call, QList<HistoryCall> calls,
                          std::function<void()> onBack, QWidget *parent = nullptr);

    const HistoryCall &call() const { return m_call; }
    const std::optional<CallParty> &party() const { return m_party; }
    bool twoColumns() const { return m_twoColumns; }
    QString name() const;
    // The number line under the name; empty when the call has no number.
    QString numberLine() const;
    PbxButton *callButton() const { return m_callButton; }
    PbxButton *copyButton() const { return m_copyButton; }
    PbxButton *backButton() const { return m_back; }
    // The direction, date and talk time as shown.
    const QStringList &facts() const { return m_facts; }
    QList<DesktopTimelineStep *> steps() const;
    // The rows of "Calls with this number": the day and kind on the left, the talk time right.
    const QList<std::pair<QString, QString>> &sameNumberRows() const { return m_sameRows; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    QWidget *identity(QWidget *parent);
    QWidget *factsStrip(QWidget *parent);
    QWidget *course(QWidget *parent);
    QWidget *noteCard(QWidget *parent);
    QWidget *sameNumberCard(QWidget *parent);

    ProviderContainer &m_container;
    HistoryCall m_call;
    QList<HistoryCall> m_calls;
    std::function<void()> m_onBack;
    std::optional<CallParty> m_party;
    bool m_twoColumns = false;
    bool m_canDial = false;
    PbxButton *m_back = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_content;
    PbxButton *m_callButton = nullptr;
    PbxButton *m_copyButton = nullptr;
    QStringList m_facts;
    QList<std::pair<QString, QString>> m_sameRows;
};

} // namespace halvestra
