/*
 * Lays out and paints a rounded bar with a text and an optional action button. The height comes
 * from wrapping the text in the width left beside the button, and the resize handler repeats that
 * calculation to place both children. Pressing the button runs the callback first and then emits
 * the signal.
 */
#include "design/pbx_snack.h"

#include "design/pbx_overlay_layer.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_button.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace halvestra {

PbxSnack::PbxSnack(const QString &text, const QString &actionLabel, std::function<void()> onAction,
                   QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_label(new PbxText(text, this))
{
    m_label->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.onBrand); });
    // With an empty label no button is created and m_action stays null, which the layout methods
    // test for.
    if (!actionLabel.isEmpty()) {
        m_action = new PbxButton(PbxButtonKind::text, actionLabel, this);
        m_action->setForegroundFn([](const PbxTheme &t) { return t.colors.brandAccent; });
        connect(m_action, &PbxButton::clicked, this, [this, onAction] {
            // An empty callback is skipped, but the signal is still emitted.
            if (onAction)
                onAction();
            Q_EMIT actionPressed();
        });
    }
    setAccessibleName(text);
    setPbxAccessibleRole(this, PbxAccessibleRole::liveRegion);
    announcePbxChange(this);
}

QSize PbxSnack::sizeHint() const
{
    return QSize(360, heightForWidth(360));
}

int PbxSnack::heightForWidth(int width) const
{
    const int actionWidth = m_action ? m_action->sizeHint().width() + 8 : 0;
    // Text 20 high gives the minimum of 48, and text 40 high gives 68.
    return std::max(48, m_label->heightForWidth(width - 32 - actionWidth) + 28);
}

void PbxSnack::resizeEvent(QResizeEvent *)
{
    const int actionWidth = m_action ? m_action->sizeHint().width() + 8 : 0;
    // Must match the width used in heightForWidth, or the text could wrap to more lines than the
    // height allows. At width 360 with a button 80 wide, the text spans 16 to 256 and the button
    // 272 to 352.
    const int textWidth = width() - 32 - actionWidth;
    const int th = m_label->heightForWidth(textWidth);
    m_label->setGeometry(16, (height() - th) / 2, textWidth, th);
    if (m_action) {
        const QSize s = m_action->sizeHint();
        m_action->setGeometry(width() - 8 - s.width(), (height() - s.height()) / 2, s.width(),
                              s.height());
    }
}

void PbxSnack::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(shape, pbxColorsOf(this).brand);
}

} // namespace halvestra
