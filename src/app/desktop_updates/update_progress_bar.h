#pragma once

#include <QWidget>

#include <optional>

class QTimer;

namespace halvestra {

// The download's progress: a rounded bar, or a ring on the rail; a moving segment while the
// total is unknown.
class UpdateProgressBar : public QWidget
{
    Q_OBJECT
public:
    enum class Shape { bar, ring };

    UpdateProgressBar(Shape shape, int size, QWidget *parent = nullptr);
    void setProgress(std::optional<double> progress);
    std::optional<double> progress() const { return m_progress; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape m_shape;
    int m_size;
    std::optional<double> m_progress;
    QTimer *m_spin;
    int m_phase = 0;
};

} // namespace halvestra
