#pragma once

#include <QColor>
#include <QWidget>

#include <chrono>
#include <functional>

namespace halvestra {

// A voice note as "Voice message" and its length; it does not play yet. The parent must already
// sit below a localisation scope.
class VoiceNoteStandIn : public QWidget
{
    Q_OBJECT
public:
    VoiceNoteStandIn(std::chrono::milliseconds duration, std::function<QColor()> color,
                     QWidget *parent);

    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    std::function<QColor()> m_color;
};

} // namespace halvestra
