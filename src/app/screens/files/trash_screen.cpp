/*
 * Lists the trashed nodes of one space under a sentence on how long they are kept, and restores a
 * node when its row asks for it. The listing, the error notice and restore() all address the same
 * folder controller through trashOf(). The retention sentence follows the collaboration state and
 * is replaced by showRetention() whenever the days change. Restoring runs as a coroutine that
 * nobody awaits and reports its outcome in a snack.
 */
#include "app/screens/files/trash_screen.h"

#include "app/screens/files/file_sentences.h"
#include "app/screens/files/files_top_bar.h"
#include "app/screens/files/folder_listing.h"
#include "app/screens/files/node_row.h"
#include "app/shell/app_tab_bar.h"
#include "app/shell/phone_status_banner.h"
#include "design/empty_state_view.h"
#include "design/notice.h"
#include "design/pbx_icon.h"
#include "design/pbx_screen_intro.h"
#include "design/pbx_snack_dialog.h"
#include "features/chat/collaboration_controller.h"
#include "l10n/app_localizations.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/routes.h"
#include "runtime/platform_capabilities.h"
#include "runtime/providers/provider_container.h"

#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

std::optional<qint64> trashDaysOf(const CollaborationState &state)
{
    // A status that has not arrived and a status without trash days both give nullopt, which
    // retentionSentence() words as unknown.
    return state.status ? state.status->trashDays : std::nullopt;
}

QString retentionSentence(const AppLocalizations &l10n, std::optional<qint64> days)
{
    return days ? l10n.filesTrashRetention(double(*days)) : l10n.filesTrashRetentionUnknown();
}

FolderKey trashOf(const QString &spaceId)
{
    // The one place that builds the key: a key that differed in any part would ask for another
    // folder than the one listed.
    return FolderKey{std::nullopt, spaceId, true};
}

} // namespace

TrashScreen::TrashScreen(ProviderContainer &container, QString spaceId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_spaceId(std::move(spaceId))
{
    setObjectName(QStringLiteral("trash-screen"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const bool desktop = container.read(platformCapabilitiesProvider).isDesktop();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new FilesTopBar(container, barHeight(desktop), {}, this));
    column->addWidget(new PhoneProblemBanner(container, QMargins(16, 0, 16, 8), this));
    // The intro has a slot of its own, so that it can be replaced without finding its place among
    // the column's other widgets.
    m_introSlot = new QWidget(this);
    auto *slot = new QVBoxLayout(m_introSlot);
    slot->setContentsMargins(20, 4, 20, 12);
    column->addWidget(m_introSlot);
    m_notice = new Notice(l10n.filesUnreadable(), true, this);
    m_notice->setContentsMargins(16, 0, 16, 8);
    m_notice->hide();
    column->addWidget(m_notice);

    const QPointer<TrashScreen> self(this);
    m_listing = new FolderListing(
        container, trashOf(m_spaceId),
        [self](const FileNode &node, QWidget *parent) -> QWidget * {
            const AppLocalizations &text = AppLocalizations::of(parent);
            NodeRow::Actions actions;
            actions.trailingLabel = text.filesRestore();
            actions.trailingSpoken = text.filesRestoreNamed(node.name);
            // The closure copies the guarded pointer and the node, so neither depends on the row
            // that was clicked. restore() catches only ApiException; any other exception goes to
            // ignoreTaskError.
            actions.trailing = [self, node] { unawaited(restore(self, node), ignoreTaskError); };
            return new NodeRow(self->m_container, node, actions, parent);
        },
        [](QWidget *parent) -> QWidget * {
            const AppLocalizations &text = AppLocalizations::of(parent);
            return new EmptyStateView(lucide::trash, text.filesTrashEmptyTitle(),
                                      text.filesTrashEmptyBody(), std::nullopt, std::nullopt,
                                      parent);
        },
        this);
    column->addWidget(m_listing, 1);
    if (!desktop)
        column->addWidget(new AppTabBar(container, Routes::trash(m_spaceId), this));

    // The notice needs both: rows from an earlier load and an error from a later one. When the
    // very first load fails there are no items, and it stays hidden.
    container.watch(
        this, folderControllerProvider(trashOf(m_spaceId)),
        [this](const FolderState &state) { m_notice->setVisible(state.items && state.error); });
    // Selecting only the days keeps other changes of the collaboration state from rebuilding the
    // intro.
    container.select(this, collaborationProvider, trashDaysOf,
                     [this](std::optional<qint64> days) { showRetention(days); });
    // Fills the slot, which is still empty, with what is known now.
    showRetention(trashDaysOf(container.read(collaborationProvider)->state()));
}

void TrashScreen::showRetention(std::optional<qint64> days)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_retention = retentionSentence(l10n, days);
    QLayout *slot = m_introSlot->layout();
    // A layout item does not own its widget, so both are deleted, the widget first because it is
    // reached through the item.
    while (QLayoutItem *item = slot->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    slot->addWidget(new PbxScreenIntro(l10n.filesTrash(), m_retention, m_introSlot));
}

// Static and with its arguments by value, because the screen can be destroyed while the task is
// suspended: the coroutine's frame then still holds the node and a pointer that has turned null.
QCoro::Task<void> TrashScreen::restore(QPointer<TrashScreen> self, FileNode node)
{
    if (!self)
        co_return;
    ProviderContainer &container = self->m_container;
    FolderController *trash = container.read(folderControllerProvider(trashOf(self->m_spaceId)));
    // Empty means that the restore went through; otherwise it holds the message to show.
    std::optional<QString> refused;
    try {
        auto restoring = trash->restore(node);
        co_await std::move(restoring);
    } catch (const ApiException &error) {
        // The error may arrive after the screen has gone, and the wording is looked up through the
        // screen.
        if (self)
            refused = filesErrorMessage(AppLocalizations::of(self), error, node);
    }
    // Checked again since the await may have outlasted the screen, which the snack needs.
    if (!self)
        co_return;
    showPbxSnack(self, refused.value_or(AppLocalizations::of(self).filesRestored(node.name)));
}

} // namespace halvestra
