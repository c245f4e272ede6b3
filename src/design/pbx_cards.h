#pragma once

#include <QList>
#include <QWidget>

namespace halvestra {

class PbxBox;

struct PbxFact
{
    QString label;
    QString value;
    // Addresses, numbers and identifiers, set in the monospaced face.
    bool technical = false;
};

// A bordered card of label/value rows with inset dividers between them.
class PbxFactsCard : public QWidget
{
    Q_OBJECT
public:
    PbxFactsCard(const QList<PbxFact> &facts, int minRowHeight, qreal labelSize, qreal valueSize,
                 QWidget *parent = nullptr);
    // Line height of a non-technical value at a value size.
    static qreal valueLineHeight(qreal valueSize) { return valueSize >= 16 ? 22 : 20; }
    int dividerCount() const { return m_dividers; }

private:
    int m_dividers = 0;
};

// Icon and muted text, with 18 below so that several lines stack as a list.
class PbxFactLine : public QWidget
{
    Q_OBJECT
public:
    PbxFactLine(char32_t icon, const QString &text, QWidget *parent = nullptr);
};

// A bordered card holding views with row dividers between them, clipped to its shape.
class PbxGroupCard : public QWidget
{
    Q_OBJECT
public:
    PbxGroupCard(const QList<QWidget *> &children, int dividerIndent, QWidget *parent = nullptr);
    PbxBox *box() const { return m_box; }

private:
    PbxBox *m_box;
};

// A titled card of numbered steps.
class PbxChecklist : public QWidget
{
    Q_OBJECT
public:
    PbxChecklist(const QString &title, const QStringList &items, bool large,
                 QWidget *parent = nullptr);
};

// A determinate bar 4 high; the value is clamped to 0..1.
class PbxMeter : public QWidget
{
    Q_OBJECT
public:
    explicit PbxMeter(double value, bool warn = false, QWidget *parent = nullptr);
    void setValue(double value, bool warn);
    double shownValue() const;
    QColor barColor() const;
    QSize sizeHint() const override { return QSize(120, 4); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value;
    bool m_warn;
};

} // namespace halvestra
