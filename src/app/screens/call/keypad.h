#pragma once

#include "app/screens/call/long_press_button.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace halvestra {

// One key of the keypad: its label and letters; a long press reports itself separately.
class KeypadKey : public LongPressButton
{
    Q_OBJECT
public:
    KeypadKey(QString label, QString letters, bool onBrand, QWidget *parent);

    const QString &label() const { return m_label; }
    const QString &letters() const { return m_letters; }
    void setKeySize(int size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_letters;
    bool m_onBrand;
    int m_size = 72;
};

// The twelve-key telephone keypad, optionally with a fifth row of caller views (the dialer's
// call and delete buttons). Keys grow with the width up to the largest size given.
class Keypad : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSmallestKey = 52;

    Keypad(std::function<void(const QString &)> onKey, bool onBrand,
           QList<QWidget *> bottomRow = {}, int maxKeySize = 72, QWidget *parent = nullptr);

    // The key size for a width: clamp((width - 56) / 3, 52, the largest key size).
    static int keySizeFor(int width, int maxKeySize);
    // Neighbouring keys sit further apart once the keys are large.
    static int keyGapFor(int keySize);

    int keySize() const { return keySizeFor(width(), m_maxKeySize); }
    KeypadKey *key(const QString &label) const;
    QList<QWidget *> bottomRow() const { return m_bottomRow; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int rows() const;

    bool m_onBrand;
    QList<KeypadKey *> m_keys;
    QList<QWidget *> m_bottomRow;
    int m_maxKeySize;
};

} // namespace halvestra
