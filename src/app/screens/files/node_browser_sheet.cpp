/*
 * Runs three choosers, for a target folder, for files to attach and for a conversation, each as a
 * coroutine that awaits a panel and hands on its result. Every panel gets a builder that makes the
 * content widget and turns the widget's callback into a call on the panel handle. The folder and
 * file choosers share NodeBrowser, whose single callback carries both a folder and a file list, so
 * each adapter reads its own half and ignores the other.
 */
#include "app/screens/files/node_browser_sheet.h"

#include "app/screens/files/conversation_pick.h"
#include "app/screens/files/node_browser.h"
#include "design/pbx_panel_dialog.h"
#include "l10n/app_localizations.h"

namespace halvestra {

QCoro::Task<std::optional<FolderTarget>>
showFolderPicker(QWidget *context, ProviderContainer &container, QString excludedId, QString title)
{
    const AppLocalizations &l10n = AppLocalizations::of(context);
    // Captured as a pointer because naming the reference in a by-value capture would copy the
    // container. NodeBrowser keeps references to the container and the wording, so both must
    // outlive the panel.
    ProviderContainer *at = &container;
    auto panel = showPbxPanel<FolderTarget>(
        context,
        [at, &l10n, excludedId, title](const PbxPanelHandle &handle) -> QWidget * {
            return new NodeBrowser(
                *at, l10n,
                {.title = title,
                 .pickMode = false,
                 .excludedId = excludedId,
                 .conversationName = std::nullopt},
                [handle](std::optional<std::pair<QString, std::optional<QString>>> folder,
                         QList<FileNode>) {
                    // A pair whose second part is none is still a choice, the top level of that
                    // space; only a missing pair dismisses.
                    if (folder)
                        handle.close(FolderTarget{folder->first, folder->second});
                    else
                        handle.dismiss();
                });
        },
        QSize(520, 560));
    co_return co_await std::move(panel);
}

QCoro::Task<std::optional<QList<FileNode>>>
showNodeFilePicker(QWidget *context, ProviderContainer &container,
                   std::optional<QString> conversationName)
{
    const AppLocalizations &l10n = AppLocalizations::of(context);
    ProviderContainer *at = &container;
    auto panel = showPbxPanel<QList<FileNode>>(
        context, [at, &l10n, conversationName](const PbxPanelHandle &handle) -> QWidget * {
            return new NodeBrowser(
                *at, l10n,
                {.title = l10n.filesAttachFromMine(),
                 .pickMode = true,
                 .excludedId = std::nullopt,
                 .conversationName = conversationName},
                [handle](std::optional<std::pair<QString, std::optional<QString>>>,
                         QList<FileNode> files) {
                    // An empty list stands for no choice, so the panel is dismissed instead of
                    // closing with zero files.
                    if (files.isEmpty())
                        handle.dismiss();
                    else
                        handle.close(files);
                });
        });
    co_return co_await std::move(panel);
}

QCoro::Task<std::optional<Conversation>> showConversationPicker(QWidget *context,
                                                                ProviderContainer &container)
{
    const AppLocalizations &l10n = AppLocalizations::of(context);
    ProviderContainer *at = &container;
    auto panel =
        showPbxPanel<Conversation>(context, [at, &l10n](const PbxPanelHandle &handle) -> QWidget * {
            return new ConversationPick(
                *at, l10n, [handle](const Conversation &chosen) { handle.close(chosen); });
        });
    co_return co_await std::move(panel);
}

} // namespace halvestra
