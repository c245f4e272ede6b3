/*
 * Makes two small pieces of the call screen, a centred text view and a round dot. Both keep the
 * colour as a function and ask it for the theme's colour when styled or painted, so neither stores
 * a fixed one.
 */
#include "app/screens/call/call_brand_text.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace halvestra {

namespace {

class Dot : public QWidget
{
public:
    Dot(std::function<QColor(const PbxColors &)> color, int diameter)
        : m_color(std::move(color))
    {
        setFixedSize(diameter, diameter);
        // Hidden from assistive tools, as the dot has no text of its own to read.
        setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color(pbxColorsOf(this)));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    std::function<QColor(const PbxColors &)> m_color;
};

} // namespace

PbxText *callBrandText(const QString &text, qreal size, int weight,
                       std::function<QColor(const PbxColors &)> color, int maxLines)
{
    auto *view = new PbxText(text);
    // The line height is 1.3 times the size, rounded: size 16 gives 20.8, so 21.
    view->setStyleFn([size, weight, color = std::move(color)](const PbxTheme &t) {
        return t.text.bodyLarge.resized(size, std::round(size * 1.3))
            .withWeight(weight)
            .withColor(color(t.colors));
    });
    view->setAlignment(Qt::AlignHCenter);
    // 0 sets no limit here and leaves the view's own default.
    if (maxLines)
        view->setMaxLines(maxLines);
    return view;
}

QWidget *callDot(std::function<QColor(const PbxColors &)> color, int diameter)
{
    return new Dot(std::move(color), diameter);
}

} // namespace halvestra
