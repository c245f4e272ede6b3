#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QPainter;

namespace halvestra {

// What one drawing of a message's waveform depends on: the bar heights (0..1, possibly none),
// the share already played and the two colours.
struct VoicemailWaveformPainter
{
    static constexpr int emptyBars = 48;
    static constexpr double emptyHeight = 0.15;

    QList<double> bars;
    double progress = 0;
    QColor played;
    QColor unplayed;

    // Bars in slots of equal width, 0.6 of the slot wide and centred on it, with fully rounded
    // ends; played while the bar's middle lies within the progress.
    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const VoicemailWaveformPainter &before) const;
};

// The waveform of the open message; it redraws only when a drawing input changes.
class VoicemailWaveformView : public QWidget
{
    Q_OBJECT
public:
    explicit VoicemailWaveformView(QWidget *parent = nullptr);
    void setWave(const QList<double> &bars, double progress);
    const VoicemailWaveformPainter &painter() const { return m_painter; }
    // How often a change of input asked for a new paint (what the window paints besides is not
    // counted).
    int redraws() const { return m_redraws; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void take(VoicemailWaveformPainter next);

    VoicemailWaveformPainter m_painter;
    int m_redraws = 0;
};

} // namespace halvestra
