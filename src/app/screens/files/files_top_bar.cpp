/*
 * Lays out a row of fixed height: the back button, a stretch, then the caller's actions, which
 * become children of the bar. The button starts hidden, and each showEvent() decides anew whether
 * it appears.
 */
#include "app/screens/files/files_top_bar.h"

#include "app/desktop_shell/pane_scope.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "l10n/app_localizations.h"
#include "runtime/navigation/route_requests.h"

#include <QHBoxLayout>

namespace halvestra {

FilesTopBar::FilesTopBar(ProviderContainer &container, int height, const QList<QWidget *> &actions,
                         QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("files-top-bar"));
    setFixedHeight(height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 8, 0);
    row->setSpacing(4);
    m_back =
        PbxButton::iconButton(lucide::chevronLeft, AppLocalizations::of(this).filesBack(), this);
    m_back->setToolTip(m_back->accessibleName());
    m_back->hide();
    // The action is looked up at the click instead of being kept from showEvent(), so it fits the
    // pages as they are by then. An empty one does nothing.
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (const auto back = backAction(m_container))
            back();
    });
    row->addWidget(m_back);
    row->addStretch(1);
    for (QWidget *action : actions)
        row->addWidget(action);
}

void FilesTopBar::showEvent(QShowEvent *event)
{
    // Only known once the page sits where the router or the pane put it.
    m_back->setVisible(!PaneScope::of(this) && backAction(m_container));
    QWidget::showEvent(event);
}

} // namespace halvestra
