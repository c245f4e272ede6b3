/*
 * Wraps one screen in a column, with an optional back row on top. Widgets at any depth inside that
 * screen can find the wrapper by walking up their parents.
 */
#include "app/desktop_shell/pane_scope.h"

#include "design/desktop_icon_button.h"
#include "design/pbx_icon.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvestra {

PaneScope::PaneScope(QWidget *child, bool hideBack, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_hideBack(hideBack)
    , m_onBack(std::move(onBack))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!hideBack) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(8, 8, 8, 0);
        auto *back = new DesktopIconButton(
            lucide::chevronLeft, AppLocalizations::of(parent ? parent : this).desktopPaneBack(),
            [this] {
                // Calling an empty std::function throws, so without a callback the button is shown
                // but does nothing.
                if (m_onBack)
                    m_onBack();
            },
            20, this);
        back->setObjectName(QStringLiteral("pane-back"));
        row->addWidget(back);
        row->addStretch(1);
        column->addLayout(row);
    }
    child->setParent(this);
    column->addWidget(child, 1);
}

PaneScope *PaneScope::of(const QWidget *view)
{
    // The walk starts at the parent, so a scope passed in finds the one around it, not itself. A
    // null view skips the loop and gives null.
    for (QWidget *w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *scope = qobject_cast<PaneScope *>(w))
            return scope;
    }
    return nullptr;
}

} // namespace halvestra
