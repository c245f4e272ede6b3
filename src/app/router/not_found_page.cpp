/*
 * Shows a fixed English title and, below it, one line saying what went wrong, centred between two
 * stretches. Everything is built once in the constructor; the stored location and reason only feed
 * the getters afterwards.
 */
#include "app/router/not_found_page.h"

#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

NotFoundPage::NotFoundPage(const QString &location, const QString &reason, QWidget *parent)
    : QWidget(parent)
    , m_location(location)
    , m_reason(reason)
{
    setObjectName(QStringLiteral("not-found-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addStretch();
    auto *title = new PbxText(lookupAppLocalizations(u"en").routerPageNotFound(), this);
    title->setStyleFn([](const PbxTheme &t) { return t.text.titleLarge; });
    title->setHeading(true);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    // RouterView passes the entry's error as the reason. It is empty for a matched route that has
    // no build function, and then the location is shown.
    auto *detail = new PbxText(reason.isEmpty() ? location : reason, this);
    detail->setStyleFn([](const PbxTheme &t) { return t.text.technical(); });
    detail->setAlignment(Qt::AlignHCenter);
    layout->addWidget(detail);
    layout->addStretch();
}

void NotFoundPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), pbxColorsOf(this).background);
}

} // namespace halvestra
