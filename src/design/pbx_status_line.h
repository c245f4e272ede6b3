/*
 * Declares a status row whose height depends on its width. setStatus and setAction may be called
 * in either order and repeatedly, as each lays the row out again from the stored fields.
 */
#pragma once

#include <QList>
#include <QWidget>

#include <functional>

namespace halvestra {

class PbxBox;
class PbxButton;
class PbxText;
enum class PbxTileTone;

// The tone picks the dot's colour; broken alone also adds the background box, wider padding and a
// taller minimum row.
enum class PbxStatusTone { ready, pending, idle, broken };

// One line of status with an optional action; a live region.
class PbxStatusLine : public QWidget
{
    Q_OBJECT
public:
    explicit PbxStatusLine(QWidget *parent = nullptr);

    void setStatus(const QString &text, PbxStatusTone tone, const QString &detail = {},
                   bool busy = false);
    // Replaces any earlier action; an empty label removes the button.
    void setAction(const QString &label, std::function<void()> onAction);
    QMargins rowPadding() const;
    int rowMinimumHeight() const;
    bool hasBackground() const { return m_tone == PbxStatusTone::broken; }
    PbxButton *actionButton() const { return m_action; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int rowHeight(int width) const;
    int textWidth(int width) const;
    void relayout();

    QString m_text;
    QString m_detail;
    PbxStatusTone m_tone = PbxStatusTone::idle;
    bool m_busy = false;
    // Null while there is no action, which the padding, width and height calculations test.
    PbxButton *m_action = nullptr;
    std::function<void()> m_onAction;
    PbxText *m_textView;
    PbxText *m_detailView;
    QWidget *m_spinner;
};

} // namespace halvestra
