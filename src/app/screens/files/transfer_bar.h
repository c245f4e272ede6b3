#pragma once

#include <QWidget>

namespace halvestra {

// A transfer's progress: 4 high with rounded ends on the muted fill, the done part in the
// primary colour while the transfer runs and muted while it waits.
class TransferBar : public QWidget
{
    Q_OBJECT
public:
    TransferBar(double value, bool running, QWidget *parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    QSize sizeHint() const override { return QSize(120, 4); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value;
    bool m_running;
};

} // namespace halvestra
