#pragma once

#include <QWidget>

class QLineEdit;

namespace halvestra {

// Only what a phone keypad can type: digits, "+", "*", "#" and the space.
QString keepKeypadCharacters(const QString &text);

// The phone dock's field: a bordered box around a frameless line. With the keypad open it is
// tall, centred and takes keypad characters only (others are dropped as they are typed or
// pasted); closed it is a plain line that takes any text.
class DesktopDockField : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopDockField(QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    void setKeypad(bool open, const QString &hint);
    bool keypad() const { return m_keypad; }

Q_SIGNALS:
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void dropOtherCharacters();
    void syncLook();

    QLineEdit *m_edit;
    bool m_keypad = false;
};

} // namespace halvestra
