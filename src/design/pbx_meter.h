#pragma once

#include <QList>
#include <QWidget>

namespace halvestra {

class PbxBox;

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
