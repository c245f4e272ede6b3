/*
 * Replaces the geometry, hit testing and painting of scroll bars and passes other controls on to
 * the base style. thumbRect is the single source for where the thumb is: subControlRect derives
 * the page areas from it, hitTestComplexControl asks subControlRect, and drawComplexControl paints
 * a slimmer bar inside it. Colours come from the widget's theme, with a second pair for areas
 * marked by setPbxScrollBarsOnBrand, whose mark is a dynamic property looked up at each paint.
 */
#include "design/pbx_style.h"

#include "design/pbx_theme.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

namespace halvestra {

namespace {

constexpr int thumbRest = 6;
constexpr int thumbActive = 8;
constexpr int thumbMinimum = 32;
const char *const onBrandProperty = "_pbx_scroll_bars_on_brand";

// Checks the widget itself and up to three ancestors; a mark set further up is not found.
bool onBrand(const QWidget *widget)
{
    // The bar sits in the area's container, a level or two below the area.
    for (int level = 0; widget && level < 4; ++level, widget = widget->parentWidget()) {
        if (widget->property(onBrandProperty).toBool())
            return true;
    }
    return false;
}

// The thumb's place along the bar, from the value range and the page step.
QRect thumbRect(const QStyleOptionSlider &bar)
{
    // The thumb takes the share of the bar that one page has of the whole content. With a 400 px
    // bar, a range of 0 to 1200 and a page step of 400, it is 400 * 400 / 1600 = 100 px long; at
    // position 600 it starts at 150, halfway along the 300 px left over. An empty range gives a
    // thumb as long as the bar.
    const bool vertical = bar.orientation == Qt::Vertical;
    const int length = vertical ? bar.rect.height() : bar.rect.width();
    const int range = bar.maximum - bar.minimum;
    int thumb = length;
    if (range > 0) {
        const qint64 visible = bar.pageStep;
        // Worked out in 64 bits, since length times page step can overflow an int.
        thumb = int(qint64(length) * visible / (qint64(range) + visible));
        // On a bar shorter than 32 px the lower bound drops to its length, because std::clamp
        // needs a lower bound no greater than the upper.
        thumb = std::clamp(thumb, std::min(thumbMinimum, length), length);
    }
    const int start = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                      length - thumb, bar.upsideDown);
    return vertical ? QRect(bar.rect.x(), bar.rect.y() + start, bar.rect.width(), thumb)
                    : QRect(bar.rect.x() + start, bar.rect.y(), thumb, bar.rect.height());
}

} // namespace

// With no base style given, QProxyStyle works over the platform's native style.
PbxStyle::PbxStyle() = default;

int PbxStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                          const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return barExtent;
    case PM_ScrollBarSliderMin:
        return thumbMinimum;
    // Bars neither overlap the content nor leave a gap beside it.
    case PM_ScrollView_ScrollBarOverlap:
    case PM_ScrollView_ScrollBarSpacing:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect PbxStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                               SubControl sub, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect thumb = thumbRect(*bar);
    const bool vertical = bar->orientation == Qt::Vertical;
    switch (sub) {
    case SC_ScrollBarGroove:
        return bar->rect;
    case SC_ScrollBarSlider:
        return thumb;
    case SC_ScrollBarSubPage:
        // QRect corners are inclusive, so the page areas stop one pixel short of the thumb. With
        // the thumb at the very start this area is empty and cannot be hit.
        return vertical ? QRect(bar->rect.topLeft(), QPoint(bar->rect.right(), thumb.top() - 1))
                        : QRect(bar->rect.topLeft(), QPoint(thumb.left() - 1, bar->rect.bottom()));
    case SC_ScrollBarAddPage:
        return vertical
                   ? QRect(QPoint(bar->rect.left(), thumb.bottom() + 1), bar->rect.bottomRight())
                   : QRect(QPoint(thumb.right() + 1, bar->rect.top()), bar->rect.bottomRight());
    default:
        // No arrow buttons and no first/last buttons.
        return {};
    }
}

QStyle::SubControl PbxStyle::hitTestComplexControl(ComplexControl control,
                                                   const QStyleOptionComplex *option,
                                                   const QPoint &position,
                                                   const QWidget *widget) const
{
    if (control != CC_ScrollBar)
        return QProxyStyle::hitTestComplexControl(control, option, position, widget);
    // The groove is left out because it covers the whole bar, and a hit on it would say nothing
    // about the thumb or the page areas.
    for (const SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
        if (subControlRect(control, option, sub, widget).contains(position))
            return sub;
    }
    return SC_None;
}

void PbxStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                  QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Nothing to scroll, so nothing is drawn.
    if (bar->maximum <= bar->minimum)
        return;
    const PbxColors &c = pbxColorsOf(widget);
    const bool brand = onBrand(widget);
    const bool active = (bar->state & State_MouseOver) || (bar->state & State_Sunken);
    const QColor rest = brand ? c.brandBorder : c.outline;
    const QColor strong = brand ? c.onBrandMuted : c.textMuted;
    // The track stays clear: the page shows through; the thumb is a rounded bar, wider and
    // stronger under the pointer.
    const int thickness = active ? thumbActive : thumbRest;
    QRectF thumb = thumbRect(*bar);
    // Only the painting is slimmer: 2 px are cut from each end, so a 100 px thumb shows as 96,
    // while the area that reacts to the mouse keeps the full thumbRect.
    if (bar->orientation == Qt::Vertical)
        thumb = QRectF(thumb.center().x() - thickness / 2.0 + 0.5, thumb.top() + 2, thickness,
                       thumb.height() - 4);
    else
        thumb = QRectF(thumb.left() + 2, thumb.center().y() - thickness / 2.0 + 0.5,
                       thumb.width() - 4, thickness);
    // The painter belongs to the caller, so its pen, brush and hints are put back afterwards.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(active ? strong : rest);
    painter->drawRoundedRect(thumb, thickness / 2.0, thickness / 2.0);
    painter->restore();
}

int PbxStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    switch (hint) {
    // Keeps the bars from being the transient kind that fades out when idle, whatever the base
    // style prefers.
    case SH_ScrollBar_Transient:
        return 0;
    case SH_ScrollBar_ContextMenu:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void installPbxStyle()
{
    if (!dynamic_cast<PbxStyle *>(QApplication::style()))
        QApplication::setStyle(new PbxStyle);
}

void setPbxScrollBarsOnBrand(QWidget *area)
{
    // The bars are found through their parents when painted, so bars the area creates later take
    // the colours too.
    area->setProperty(onBrandProperty, true);
}

} // namespace halvestra
