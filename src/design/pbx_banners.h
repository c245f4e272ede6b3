#pragma once

#include <QList>
#include <QWidget>

#include <functional>

namespace halvestra {

class PbxBox;
class PbxButton;
class PbxText;
enum class PbxTileTone;

// A quiet rounded box with an icon and one paragraph (bold title, muted body).
class PbxInfoBanner : public QWidget
{
    Q_OBJECT
public:
    PbxInfoBanner(const QString &title, const QString &body, char32_t icon,
                  QWidget *action = nullptr, bool warning = false, QWidget *parent = nullptr);
    PbxBox *box() const { return m_box; }

private:
    PbxBox *m_box;
};

// A card reporting a decision or failure, with an icon tile and equal-width action buttons.
class PbxDecisionBanner : public QWidget
{
    Q_OBJECT
public:
    PbxDecisionBanner(const QString &title, const QString &body, char32_t icon, PbxTileTone tone,
                      QList<QWidget *> actions, bool compact, QWidget *parent = nullptr);
};

enum class PbxStatusTone { ready, pending, idle, broken };

// One line of status with an optional action; a live region.
class PbxStatusLine : public QWidget
{
    Q_OBJECT
public:
    explicit PbxStatusLine(QWidget *parent = nullptr);

    void setStatus(const QString &text, PbxStatusTone tone, const QString &detail = {},
                   bool busy = false);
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
    PbxButton *m_action = nullptr;
    std::function<void()> m_onAction;
    PbxText *m_textView;
    PbxText *m_detailView;
    QWidget *m_spinner;
};

// The placeholder of an empty list: icon box, title, lead, optional buttons.
class PbxEmptyState : public QWidget
{
    Q_OBJECT
public:
    PbxEmptyState(char32_t icon, const QString &title, const QString &body,
                  QWidget *parent = nullptr);
    PbxButton *setAction(const QString &label, std::function<void()> onAction,
                         char32_t actionIcon = 0);
    PbxButton *setSecondaryAction(const QString &label, std::function<void()> onAction);
};

} // namespace halvestra
