/*
 * Draws a button in the shape of a search field: a rounded muted fill, a search icon and one
 * elided line of text. The constructor takes the texts and fixes the height, and painting places
 * the field from the same top padding and field height, so these sums must change together.
 * Clicking, focus and the clicked signal come from QAbstractButton.
 */
#include "app/desktop_shell/desktop_search_opener.h"

#include "design/desktop_chrome.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QPainter>
#include <QPainterPath>

namespace halvestra {

DesktopSearchOpener::DesktopSearchOpener(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("search-opener"));
    const QWidget *context = parent ? parent : this;
    const AppLocalizations &l10n = AppLocalizations::of(context);
    setText(l10n.desktopSearchOpener(desktopPrimaryKeyCap(context)));
    setAccessibleName(l10n.desktopSearchOpenerLabel());
    setCursor(Qt::PointingHandCursor);
    // The 12 is the space under the field: 8 + 36 + 12 = 56 on a Mac desktop, 4 + 36 + 12 = 52
    // elsewhere. sizeHint() repeats the sum.
    setFixedHeight(topPadding() + fieldHeight + 12);
}

int DesktopSearchOpener::topPadding() const
{
    return isMacDesktop(parentWidget() ? parentWidget() : this) ? 8 : 4;
}

QSize DesktopSearchOpener::sizeHint() const
{
    return {200, topPadding() + fieldHeight + 12};
}

void DesktopSearchOpener::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF field(12, topPadding(), width() - 24, fieldHeight);
    const qreal radius = desktopControlRadius(this);
    QPainterPath path;
    path.addRoundedRect(field, radius, radius);
    painter.fillPath(path, theme.colors.muted);
    if (hasFocus()) {
        painter.setPen(QPen(theme.colors.focus, 2));
        painter.drawPath(path);
    }
    const QRectF icon(field.left() + 10, field.top(), 16, field.height());
    paintPbxIcon(painter, icon, lucide::search, 16, theme.colors.textMuted);
    const PbxTextStyle style = theme.text.bodyMedium;
    painter.setFont(style.font());
    painter.setPen(theme.colors.textSubtle);
    // The 36 clears the icon: 10 of inset, 16 of icon, 10 of gap. A widget 200 wide has a field of
    // 176, which leaves 130 for the label.
    const QRectF label = field.adjusted(36, 0, -10, 0);
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(label.width())));
}

} // namespace halvestra
