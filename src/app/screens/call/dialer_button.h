#pragma once

#include <QAbstractButton>
#include <QTimer>

namespace halvestra {

// A round glyph button of the dialer's fifth row: the filled call button or the plain delete
// button. Holding it reports a long press instead of a tap.
class DialerButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind { call, erase };
    DialerButton(Kind kind, char32_t glyph, const QString &label, QWidget *parent = nullptr);

Q_SIGNALS:
    void longPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Kind m_kind;
    char32_t m_glyph;
    QTimer m_hold;
    bool m_held = false;
};

} // namespace halvestra
