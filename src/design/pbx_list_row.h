#pragma once

#include <QList>
#include <QMargins>
#include <QWidget>

#include <functional>

namespace halvestra {

class PbxText;

// The standard row of every list: leading view, title line (with an optional meta text on the
// same baseline), optional subtitle, trailing views.
class PbxListRow : public QWidget
{
    Q_OBJECT
public:
    explicit PbxListRow(const QString &title, QWidget *parent = nullptr);

    void setLeading(QWidget *leading);
    void setMeta(const QString &meta);
    void setSubtitle(const QString &subtitle);
    void addTrailing(QWidget *trailing);
    void setOnTap(std::function<void()> onTap);
    void setMinHeight(int height);
    void setPadding(QMargins padding);
    void setSelected(bool selected);
    void setTopAligned(bool top);

    // Right padding is capped at 8 when there are trailing views.
    QMargins effectivePadding() const;
    bool tappable() const { return bool(m_onTap); }
    // The colour behind the row now (transparent when none).
    QColor backgroundColor() const;
    QRectF titleRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int contentHeight() const;
    void place();
    void syncAccessibleName();

    QString m_title;
    QString m_meta;
    QString m_subtitle;
    QWidget *m_leading = nullptr;
    QList<QWidget *> m_trailing;
    std::function<void()> m_onTap;
    int m_minHeight = 68;
    QMargins m_padding{20, 10, 20, 10};
    bool m_selected = false;
    bool m_top = false;
    bool m_pressed = false;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

} // namespace halvestra
