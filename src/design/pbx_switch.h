#pragma once

#include <QAbstractButton>

namespace halvestra {

// An on/off switch: a rounded track with a round thumb, primary when on. Space and a click
// toggle it; the accessible name says what turning it does.
class PbxSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PbxSwitch(bool on, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(44, 26); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_keyboardFocus = false;
};

} // namespace halvestra
