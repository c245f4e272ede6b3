#pragma once

#include <QAbstractButton>

namespace halvestra {

// A full-width 52-px button on the call screen's brand background: filled (light fill, brand
// text) or outlined (brand border, light text, no fill).
class CallBrandButton : public QAbstractButton
{
    Q_OBJECT
public:
    CallBrandButton(bool filled, char32_t glyph, const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_filled;
    char32_t m_glyph;
};

} // namespace halvestra
