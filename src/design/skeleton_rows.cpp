/*
 * Lays out and paints placeholder rows that fade in once. items() computes the rectangles from the
 * present width, and paintEvent() walks them and draws the bars and avatars inside each one.
 * contentHeight() adds up the same row, label and divider heights for the size hint, so a change
 * to the layout has to be made in both.
 */
#include "design/skeleton_rows.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace halvestra {

namespace {

constexpr int kRowHeight = 68;
constexpr int kLabelHeight = 36;
constexpr int kAvatar = 44;
constexpr int kInset = 16;
// Shares of the text width, cycled every five rows so that neighbouring rows differ in length.
constexpr qreal kFirstBar[] = {0.62, 0.48, 0.55, 0.4, 0.58};
constexpr qreal kSecondBar[] = {0.4, 0.56, 0.46, 0.52, 0.36};

// Uses the painter's current brush, which paintEvent() sets to the muted colour before any bar is
// drawn.
void bar(QPainter &painter, const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, 6, 6);
    painter.fillPath(path, painter.brush());
}

} // namespace

SkeletonRows::SkeletonRows(int count, bool leadingLabel, bool squareAvatars, bool shrinkWrap,
                           QWidget *parent)
    : QWidget(parent)
    , m_count(count)
    , m_leadingLabel(leadingLabel)
    , m_squareAvatars(squareAvatars)
{
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
    // Fixed holds the height at the size hint, while MinimumExpanding treats the hint as a minimum
    // and takes spare room.
    setSizePolicy(QSizePolicy::Preferred,
                  shrinkWrap ? QSizePolicy::Fixed : QSizePolicy::MinimumExpanding);
}

int SkeletonRows::contentHeight() const
{
    // Two rows under a label need 36 + 136 + 1 = 173. The max() keeps an empty list from
    // subtracting a divider.
    return (m_leadingLabel ? kLabelHeight : 0) + m_count * kRowHeight + std::max(0, m_count - 1);
}

QSize SkeletonRows::sizeHint() const
{
    return QSize(320, contentHeight());
}

void SkeletonRows::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once a fade has made progress the opacity stays above zero, so showing the widget again does
    // not replay it.
    if (m_opacity > 0)
        return;
    auto *fade = new QVariantAnimation(this);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(200);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toReal();
        update();
    });
    // The animation deletes itself at the end, so no pointer to it is kept.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

QList<SkeletonRows::Item> SkeletonRows::items() const
{
    QList<Item> out;
    qreal y = 0;
    if (m_leadingLabel) {
        out.append({Item::Kind::label, QRectF(0, y, width(), kLabelHeight)});
        y += kLabelHeight;
    }
    // The text starts at 16 + 44 + 12 = 72, and dividers start there too, leaving the avatar
    // column unbroken.
    const qreal textLeft = kInset + kAvatar + 12;
    for (int i = 0; i < m_count; ++i) {
        // No line under the label row: rows are parted only from each other.
        if (i > 0) {
            out.append({Item::Kind::divider, QRectF(textLeft, y, width() - textLeft, 1)});
            y += 1;
        }
        out.append({Item::Kind::row, QRectF(0, y, width(), kRowHeight)});
        y += kRowHeight;
    }
    return out;
}

void SkeletonRows::paintEvent(QPaintEvent *)
{
    const PbxColors &colors = pbxColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setBrush(colors.muted);
    painter.setPen(Qt::NoPen);
    const qreal textLeft = kInset + kAvatar + 12;
    // Leaves room for the trailing bar: at a width of 320 this is 320 - 72 - 16 - 36 - 12 = 184,
    // so the first row's upper bar is about 114 wide. Narrow widgets get 0 rather than a negative
    // width.
    const qreal textWidth = std::max<qreal>(0, width() - textLeft - kInset - 36 - 12);
    int row = 0;
    for (const Item &item : items()) {
        const qreal y = item.rect.top();
        switch (item.kind) {
        case Item::Kind::label:
            bar(painter, QRectF(kInset, y + 12, 64, 12));
            break;
        case Item::Kind::divider:
            painter.fillRect(item.rect, colors.border);
            break;
        case Item::Kind::row: {
            // Centres the avatar with 12 px above and below.
            const QRectF avatar(kInset, y + (kRowHeight - kAvatar) / 2.0, kAvatar, kAvatar);
            QPainterPath path;
            if (m_squareAvatars)
                path.addRoundedRect(avatar, 12, 12);
            else
                path.addEllipse(avatar);
            painter.fillPath(path, colors.muted);
            bar(painter, QRectF(textLeft, y + 18, textWidth * kFirstBar[row % 5], 14));
            bar(painter, QRectF(textLeft, y + 38, textWidth * kSecondBar[row % 5], 12));
            bar(painter, QRectF(width() - kInset - 36, y + 28, 36, 12));
            // Counts rows only, so labels and dividers do not shift the bar pattern.
            ++row;
            break;
        }
        }
    }
}

} // namespace halvestra
