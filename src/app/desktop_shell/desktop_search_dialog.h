#pragma once

#include "app/desktop_shell/desktop_search.h"
#include "design/pbx_box.h"

#include <QCoroTask>

#include <functional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace halvestra {

class AppLocalizations;
class ProviderContainer;

// One hit of the quick search: avatar, the title with the query's match marked, and what
// choosing it does. Painted, so the list costs little to rebuild on every keystroke.
class DesktopSearchRow : public QWidget
{
    Q_OBJECT
public:
    DesktopSearchRow(const QString &title, const QString &subtitle, const QString &query,
                     QWidget *parent);
    const QString &title() const { return m_title; }
    const QString &subtitle() const { return m_subtitle; }
    // The part of the title drawn highlighted (empty when none).
    QString highlighted() const;
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override { return {200, 52}; }

Q_SIGNALS:
    void hovered();
    void chosen();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_title;
    QString m_subtitle;
    QString m_query;
    bool m_selected = false;
};

// The content of the quick-search dialog. The results follow the query, the conversations (only
// while chat is on) and the team, and are worked out again on every change of any of them.
class DesktopSearchPanel : public PbxBox
{
    Q_OBJECT
public:
    DesktopSearchPanel(ProviderContainer &container, std::function<void()> close, QWidget *parent);

    QLineEdit *field() const { return m_field; }
    const QList<DesktopSearchResult> &results() const { return m_results; }
    // The selection as shown: clamped to the results, -1 without results.
    int shownSelection() const;
    QList<DesktopSearchRow *> rows() const { return m_rows; }
    // The visible texts of the body: headings, counts and the "Nothing found" line.
    QStringList bodyTexts() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void showSelection();
    void choose(int index);
    QWidget *section(const QString &heading, int count);

    ProviderContainer &m_container;
    // Taken at construction: the dialog's layer stands outside the scope of the texts.
    const AppLocalizations &m_l10n;
    std::function<void()> m_close;
    QLineEdit *m_field;
    QWidget *m_body;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listRows;
    QList<DesktopSearchResult> m_results;
    QList<DesktopSearchRow *> m_rows;
    QStringList m_bodyTexts;
    int m_selected = 0;
};

// Opens the quick search over the context's window; completes when it closes.
QCoro::Task<void> showDesktopSearch(QWidget *context, ProviderContainer &container);

} // namespace halvestra
