#pragma once

#include "app/screens/call/long_press_button.h"

namespace halvestra {

// A round glyph button of the dialer's fifth row: the filled call button or the plain delete
// button. Holding it reports a long press instead of a tap.
class DialerButton : public LongPressButton
{
    Q_OBJECT
public:
    enum class Kind { call, erase };
    DialerButton(Kind kind, char32_t glyph, const QString &label, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    char32_t m_glyph;
};

} // namespace halvestra
