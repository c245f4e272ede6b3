/*
 * Shows a message beside an icon, with colour and glyph both following the error flag. The
 * constructor lays out the two views and leaves filling them to setNotice(), which also serves
 * later changes and tells screen readers about them.
 */
#include "design/notice.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_resources.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace halvestra {

Notice::Notice(const QString &text, bool isError, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_error(isError)
    , m_view(new PbxText(text))
    , m_icon(new PbxIcon(0, 18, {}))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_view, 1);
    setPbxAccessibleRole(this, PbxAccessibleRole::liveRegion);
    // m_text and m_error already hold these values, so this first call fills the views without
    // announcing anything.
    setNotice(text, isError);
}

char32_t Notice::glyph() const
{
    return m_error ? lucide::circleExclamation : lucide::info;
}

void Notice::setNotice(const QString &text, bool isError)
{
    const bool changed = text != m_text || isError != m_error;
    m_text = text;
    m_error = isError;
    m_icon->setGlyph(glyph());
    // The style functions are kept beyond this call, so the flag is captured by value; the colour
    // comes from the theme they are handed.
    auto color = [isError](const PbxTheme &t) {
        return isError ? t.colors.danger : t.colors.textMuted;
    };
    m_icon->setColorFn(color);
    m_view->setText(text);
    m_view->setStyleFn(
        [color](const PbxTheme &t) { return t.text.bodyMedium.withColor(color(t)); });
    setAccessibleName(text);
    if (changed)
        announcePbxChange(this);
}

} // namespace halvestra
