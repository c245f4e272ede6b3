#pragma once

#include <QAbstractButton>

namespace halvestra {

// A 44 x 44 rounded icon button of the mini call window; toggled, it turns to the inverted look.
// Its tooltip is its label.
class MiniToggle : public QAbstractButton
{
    Q_OBJECT
public:
    MiniToggle(char32_t glyph, const QString &tooltip, bool toggled, QWidget *parent = nullptr);

    void set(char32_t glyph, const QString &tooltip, bool toggled);
    bool toggled() const { return m_toggled; }
    char32_t glyph() const { return m_glyph; }
    QSize sizeHint() const override { return QSize(side, side); }

    static constexpr int side = 44;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The ring shows only for focus that came from the keyboard.
    bool m_keyboardFocus = false;
    char32_t m_glyph = 0;
    bool m_toggled = false;
};

} // namespace halvestra
