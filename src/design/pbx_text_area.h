#pragma once

#include <QPlainTextEdit>

namespace halvestra {

// A text field of several lines drawn as the theme's text fields are: `surface` fill, radius 12,
// a 1-px `outline` border that turns into the 2-px `focus` ring while typing; the text, hint
// and selection in the theme's colours.
class PbxTextArea : public QPlainTextEdit
{
public:
    explicit PbxTextArea(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

} // namespace halvestra
