/*
 * Declares the widget for one menu row, which draws an option and reports the mouse through
 * signals. It does not light itself up: whoever handles hovered has to call setState.
 */
#pragma once

#include "design/pbx_choice_views.h"

#include <QCoroTask>
#include <QMarginsF>
#include <QRectF>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace halvestra {

class PbxMenuRow;

class PbxMenuRow : public QWidget
{
    Q_OBJECT
public:
    PbxMenuRow(const PbxOptionView &option, bool selected, QWidget *parent = nullptr);
    void setState(bool highlighted, bool focused);
    bool isHighlighted() const { return m_highlighted; }
    bool isFocusedByKeyboard() const { return m_focused; }
    bool isSelectedOption() const { return m_selected; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void hovered();
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    PbxOptionView m_option;
    bool m_selected;
    bool m_highlighted = false;
    bool m_focused = false;
    // Built by the option's leading function and made a child of the row, so Qt deletes it with
    // the row; null when the option has none.
    QWidget *m_leading = nullptr;
};

} // namespace halvestra
