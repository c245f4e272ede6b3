#pragma once

#include "design/pbx_menu_row.h"

#include "design/pbx_choice_views.h"

#include <QCoroTask>
#include <QMarginsF>
#include <QRectF>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace halvestra {

class PbxMenuRow;

// Where an option menu goes: attached under (or over) an anchor of at most 120 px, else floating
// centred at a third of the free height.
struct PbxMenuLayout
{
    QSizeF overlay;
    QMarginsF insets;
    std::optional<QRectF> anchor;
    // 300 when any option has a detail, 220 otherwise.
    qreal minWidth = 220;

    bool attached() const;
    qreal roomBelow() const;
    qreal roomAbove() const;
    qreal width() const;
    qreal maxHeight() const;
    QPointF position(const QSizeF &menu) const;
};

// The content of an open option menu: rows, an optional footnote, keyboard highlight.
class PbxMenu : public QWidget
{
    Q_OBJECT
public:
    PbxMenu(const QString &title, QList<PbxOptionView> options, int selectedIndex,
            const QString &footnote, char32_t footnoteIcon, QWidget *parent = nullptr);

    int highlighted() const { return m_highlighted; }
    bool keyboardMode() const { return m_keyboard; }
    int rowCount() const { return int(m_rows.size()); }
    PbxMenuRow *row(int index) const { return m_rows.at(index); }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The height of the content without a limit.
    int naturalHeight() const;

Q_SIGNALS:
    void chosen(int index);
    void cancelled();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void move(int index);
    void hoverRow(int index);
    void sync();

    QList<PbxMenuRow *> m_rows;
    int m_highlighted = 0;
    bool m_keyboard = false;
    QScrollArea *m_scroll;
    QWidget *m_column;
};

// Opens the option menu above everything in the anchor's window; completes with the chosen
// index, or nothing when dismissed (Escape, a click outside).
QCoro::Task<std::optional<int>> showPbxMenuAt(QWidget *anchor, QString title,
                                              QList<PbxOptionView> options, int selectedIndex,
                                              QString footnote = {}, char32_t footnoteIcon = 0);

} // namespace halvestra
