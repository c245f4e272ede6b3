#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

struct PbxTheme;

// What the selection controls show of one choice.
struct PbxChoiceItem
{
    QString label;
    int badgeCount = 0;
    QString badgeLabel = {};
};

// What the selection controls show of a list of options (QList or std::vector of PbxOption).
template<typename Options>
QList<PbxChoiceItem> pbxChoiceItems(const Options &options)
{
    QList<PbxChoiceItem> items;
    for (const auto &o : options)
        items.append(PbxChoiceItem{o.label, o.badgeCount, o.badgeLabel.value_or(QString())});
    return items;
}

// The index of the first option whose value equals the current one, or -1.
template<typename Options, typename T>
int pbxSelectedIndex(const Options &options, const T &current)
{
    int i = 0;
    for (const auto &o : options) {
        if (o.value == current)
            return i;
        ++i;
    }
    return -1;
}

// The accessible name of a choice: the label, then ", " and the badge words when given.
QString pbxChoiceName(const PbxChoiceItem &item);

enum class PbxBadgeTone { primary, quiet, danger };
QString toString(PbxBadgeTone tone);

// The count pill: the count below 100, else "99+"; at least 20 x 20.
class PbxCountBadge : public QWidget
{
    Q_OBJECT
public:
    PbxCountBadge(int count, bool quiet = false, std::optional<PbxBadgeTone> tone = {},
                  QWidget *parent = nullptr);
    static QString textFor(int count);
    static QSizeF sizeFor(int count);
    PbxBadgeTone effectiveTone() const;
    QSize sizeHint() const override;
    static void paint(QPainter &painter, const QRectF &rect, int count, PbxBadgeTone tone,
                      const PbxTheme &theme);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
    bool m_quiet;
    std::optional<PbxBadgeTone> m_tone;
};

// The segmented control: equal segments when every label fits an equal share, else segments
// in proportion to their labels; compact (labels scaled down) when even those do not fit.
class PbxSegmented : public QWidget
{
    Q_OBJECT
public:
    PbxSegmented(QList<PbxChoiceItem> items, int selected, std::function<void(int)> onChanged,
                 QWidget *parent = nullptr);
    void setSelected(int index);
    int selected() const { return m_selected; }
    // Label widths grow with the surrounding text scale.
    void setTextScale(qreal scale);

    qreal naturalWidth(int index) const;
    enum class Mode { equal, proportional, compact };
    Mode mode() const;
    // The rows' slots (segment boxes lie 1.5 inside them at the sides and 3 above and below).
    QList<QRectF> segmentSlots() const;
    QList<QRectF> segmentBoxes() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncAccessibility();

    QList<PbxChoiceItem> m_items;
    int m_selected;
    std::function<void(int)> m_onChanged;
    qreal m_textScale = 1;
    QList<QWidget *> m_nodes;
};

// A wrapping line of low-emphasis chips.
class PbxQuietFilter : public QWidget
{
    Q_OBJECT
public:
    PbxQuietFilter(QList<PbxChoiceItem> items, int selected, std::function<void(int)> onChanged,
                   QWidget *parent = nullptr);
    void setSelected(int index);
    QList<QRectF> chipBoxes(int width) const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal chipWidth(int index) const;
    void syncAccessibility();

    QList<PbxChoiceItem> m_items;
    int m_selected;
    std::function<void(int)> m_onChanged;
    QList<QWidget *> m_nodes;
};

// A caption above a view.
class PbxLabeled : public QWidget
{
    Q_OBJECT
public:
    PbxLabeled(const QString &label, QWidget *child, QWidget *parent = nullptr);
};

// The handle at the top of phone sheets; nothing on the desktop.
class PbxSheetGrabber : public QWidget
{
    Q_OBJECT
public:
    explicit PbxSheetGrabber(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A check circle (several may be marked) or a radio ring (one choice).
class PbxSelectionMark : public QWidget
{
    Q_OBJECT
public:
    PbxSelectionMark(bool selected, bool multiple, QWidget *parent = nullptr);
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected;
    bool m_multiple;
};

struct PbxTabItem
{
    char32_t icon = 0;
    QString label;
    int badgeCount = 0;
    QString badgeLabel;
};

// The phone's bottom tab bar.
class PbxTabBar : public QWidget
{
    Q_OBJECT
public:
    PbxTabBar(QList<PbxTabItem> items, int selected, std::function<void(int)> onSelected,
              QWidget *parent = nullptr);
    void setSelected(int index);
    void setBottomInset(int inset);
    // The system text scale; tab labels never grow beyond 1.1.
    void setTextScale(qreal scale);
    qreal effectiveTextScale() const;
    QRectF itemRect(int index) const;
    QRectF iconRect(int index) const;
    QRectF badgeRect(int index) const;
    QRectF indicatorRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncAccessibility();

    QList<PbxTabItem> m_items;
    int m_selected;
    std::function<void(int)> m_onSelected;
    int m_bottomInset = 0;
    qreal m_textScale = 1;
    QList<QWidget *> m_nodes;
};

} // namespace halvestra
