#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace halvestra {

struct PbxTheme;

// The round icon control of the voice views (play and pause, stop and send): a filled circle
// with a glyph, or a spinner-like ring while busy. Its colours come from the theme at paint
// time, so it follows a theme switch.
class VoiceRoundButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        std::function<QColor(const PbxTheme &)> fill;
        std::function<QColor(const PbxTheme &)> icon;
        std::function<QColor(const PbxTheme &)> disabledFill;
        std::function<QColor(const PbxTheme &)> disabledIcon;
    };

    VoiceRoundButton(int side, int iconSize, Look look, QWidget *parent = nullptr);

    void setGlyph(char32_t glyph);
    char32_t glyph() const { return m_glyph; }
    // A turning ring in place of the glyph.
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    // The tooltip, also the name assistive technology reads.
    void setLabel(const QString &label);

    QSize sizeHint() const override { return QSize(m_side, m_side); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    int m_side;
    int m_iconSize;
    Look m_look;
    char32_t m_glyph = 0;
    bool m_busy = false;
    // The focus ring shows only for focus that came from the keyboard.
    bool m_keyboardFocus = false;
    int m_turn = 0;
    int m_timer = 0;
};

} // namespace halvestra
