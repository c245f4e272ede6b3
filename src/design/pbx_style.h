#pragma once

#include <QProxyStyle>

namespace halvestra {

// The application's style over the toolkit's own: scroll bars are thin, without arrow buttons,
// a rounded thumb in the theme's colours on a clear track, the same in the light and the dark
// theme and on every page.
class PbxStyle : public QProxyStyle
{
public:
    PbxStyle();

    static constexpr int barExtent = 10;

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                     const QPoint &position,
                                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};

// Makes PbxStyle the application's style (once; later calls do nothing).
void installPbxStyle();
// Scroll bars of this area sit on the brand surface (call screens) and take its colours.
void setPbxScrollBarsOnBrand(QWidget *area);

} // namespace halvestra
