#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace halvestra {

struct PbxColors;

// A filled, rounded button of the compact call windows, on the brand surface: the fill comes
// from the theme's colours (danger, success or the brand's own fill) under an on-brand label.
class CallWindowButton : public QAbstractButton
{
    Q_OBJECT
public:
    using Fill = std::function<QColor(const PbxColors &)>;
    CallWindowButton(const QString &label, Fill fill, int height, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The ring shows only for focus that came from the keyboard.
    bool m_keyboardFocus = false;
    Fill m_fill;
    int m_height;
};

} // namespace halvestra
