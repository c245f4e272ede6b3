#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

namespace halvestra {

// A row of rounded bars from values 0..100: 3 px wide with 2-px gaps, 3 to 28 px high, centred
// in a 28-px row. Bars whose centre lies within the progress take the played colour. The live
// recording packs them to the end of the row, a note's waveform to its start.
class VoiceWaveform : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 28;

    explicit VoiceWaveform(QWidget *parent = nullptr);

    void setValues(const QList<int> &values);
    void setColors(const QColor &played, const QColor &rest);
    void setProgress(double progress);
    void setAlignEnd(bool alignEnd);

    // How many bars fit a width: one per 5 px, 1 to 200.
    static int slotsFor(int width);
    // The values shown in `count` slots: all of them when they fit, else evenly picked ones.
    static QList<int> fit(const QList<int> &values, int count);
    // Whether bar i of n is drawn as played at that progress.
    static bool isPlayed(int index, int count, double progress);
    // The bars drawn at the current width.
    QList<int> bars() const { return fit(m_values, slotsFor(width())); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<int> m_values;
    QColor m_played;
    QColor m_rest;
    double m_progress = 0;
    bool m_alignEnd = false;
};

} // namespace halvestra
