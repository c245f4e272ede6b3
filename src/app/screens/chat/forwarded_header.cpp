#include "app/screens/chat/forwarded_header.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"

#include <QHBoxLayout>

namespace halvestra {

ForwardedHeader::ForwardedHeader(const ForwardedFrom &from, std::optional<QColor> color,
                                 QWidget *parent)
    : QWidget(parent)
    , m_text(new PbxText)
{
    setObjectName(QStringLiteral("forwarded-header"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QString date =
        formatSkeleton(l10n, from.sentAt.toDateTime().toLocalTime(), DateSkeleton::MMMd);
    auto ink = [color](const PbxTheme &t) { return color.value_or(t.colors.textMuted); };
    auto *row = new QHBoxLayout(this);
    // A little room before the message itself.
    row->setContentsMargins(0, 0, 0, 4);
    row->setSpacing(4);
    row->addWidget(new PbxIcon(lucide::forward, 12, ink));
    m_text->setText(l10n.chatForwardedFrom(from.authorName, date));
    m_text->setStyleFn(
        [ink](const PbxTheme &t) { return t.text.labelSmall.italicized().withColor(ink(t)); });
    m_text->setMaxLines(1);
    row->addWidget(m_text, 1);
    setAccessibleName(m_text->text());
    setPbxAccessibleRole(this, PbxAccessibleRole::text);
}

QString ForwardedHeader::text() const
{
    return m_text->text();
}

} // namespace halvestra
