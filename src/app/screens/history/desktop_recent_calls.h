#pragma once

#include "features/history/history_call.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace halvestra {

class ProviderContainer;

// One call of the recent calls: the direction badge, who, the kind (and talk time) and the
// start time; highlighted when its page is open.
class DesktopRecentCallRow : public QAbstractButton
{
    Q_OBJECT
public:
    DesktopRecentCallRow(const HistoryCall &call, const QString &title, const QString &subtitle,
                         const QString &time, bool selected, QWidget *parent = nullptr);

    const HistoryCall &call() const { return m_call; }
    bool selected() const { return m_selected; }
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HistoryCall m_call;
    QString m_title;
    QString m_subtitle;
    QString m_time;
    bool m_selected;
};

// The first 30 calls of the desktop history by day, under the calls column's items while a call
// is open. It follows only the history's list of calls; a row opens its call with every loaded
// call after it.
class DesktopRecentCalls : public QWidget
{
    Q_OBJECT
public:
    static constexpr int shownCalls = 30;
    using OpenCall = std::function<void(const HistoryCall &, const QList<HistoryCall> &)>;

    DesktopRecentCalls(ProviderContainer &container, QString selectedId, OpenCall onOpen,
                       QWidget *parent = nullptr);

    void setSelectedId(const QString &id);
    QList<DesktopRecentCallRow *> rows() const;
    // The day labels in order.
    const QStringList &dayLabels() const { return m_days; }

private:
    void render();

    ProviderContainer &m_container;
    QString m_selectedId;
    OpenCall m_onOpen;
    QList<HistoryCall> m_calls;
    QStringList m_days;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_list;
};

} // namespace halvestra
