/*
 * Keeps one settings row in step with the update state. Each change runs render(), which works out
 * title, body and control, drops the old row and asks the caller's row builder for a new one.
 */
#include "app/desktop_updates/desktop_update_settings_rows.h"

#include "app/desktop_updates/update_view_content.h"
#include "app/desktop_updates/update_view_parts.h"
#include "design/pbx_button.h"
#include "features/desktop/desktop_app_version.h"
#include "features/desktop/desktop_update_controller.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace halvestra {

// The builder must be callable, as the constructor already renders with it.
DesktopUpdateSettingsRows::DesktopUpdateSettingsRows(ProviderContainer &container,
                                                     RowBuilder rowBuilder, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_rowBuilder(std::move(rowBuilder))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("desktop-update-settings"));
    m_column->setContentsMargins(0, 0, 0, 0);
    container.watch(this, desktopUpdateControllerProvider,
                    [this](const DesktopUpdateState &) { render(); });
    render();
}

void DesktopUpdateSettingsRows::render()
{
    const AppLocalizations &l10n = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    auto *controller = m_container.read(desktopUpdateControllerProvider);
    const UpdateSettingsContent content =
        updateSettingsContent(l10n, controller->state(), controller->supported(),
                              m_container.read(desktopAppVersionProvider));
    // Deleted later, not here: a click on this row's own control may have caused the change.
    if (m_row) {
        m_column->removeWidget(m_row);
        m_row->hide();
        m_row->deleteLater();
    }
    QWidget *trailing = nullptr;
    // Without a control the builder gets a null trailing widget and has to cope with it.
    if (content.control) {
        trailing = makeUpdateButton(*content.control, this, m_container);
        trailing->setObjectName(QStringLiteral("update-settings-control"));
    }
    // The builder must take the control into its row, since only the row is removed at the next
    // render.
    m_row = m_rowBuilder(content.title, content.body, trailing, this);
    m_column->addWidget(m_row);
}

} // namespace halvestra
